#include "desktop/zul_controller.h"

#include "engine/zul_globals.h"
#include "foundation/globals.h"

#include <QCoreApplication>

namespace zul {
namespace {

constexpr int kIntervalStepMs = 300000;

// Ticked, the service is (re)installed and started, so that it picks up the new settings;
// cleared, a running service is stopped and removed. An installed but stopped one stays. The
// results go unexamined: the service manager reports its own failures.
void ApplyServiceChoice(bool wanted) {
  if (wanted) {
    if (Globals->IsServiceInstalled()) {
      Globals->StopZulService();
    } else {
      Globals->InstallService(std::string());
    }
    QCoreApplication::processEvents();
    Globals->StartZulService();
  } else if (Globals->IsServiceRunning()) {
    Globals->StopZulService();
    Globals->RemoveService();
  }
}

}  // namespace

void TZulController::ApplyOptions(const TOptionsChoice& choice,
                                  const std::function<void()>& writeTasks) {
  ZulGlobals->ScheduleLoggedHour = -1;
  UpdateAll->Tag = 1;
  RetryUpdateTimer->Tag = 1;
  ZulGlobals->SetExternalUpdate(std::to_string(choice.IntervalPosition * kIntervalStepMs));
  WriteTrayPassword(choice.TrayPassword.Text());
  Globals->SetAltPort(choice.AltPort);
  Globals->SetUseProxy(choice.UseProxy);
  Globals->SetProxyAddress(choice.ProxyAddress);
  Globals->SetProxyPort(std::to_string(choice.ProxyPort));
  Globals->SetProxyAuth(choice.ProxyAuth);
  Globals->SetProxyUsername(choice.ProxyUsername);
  Globals->SetProxyPassword(choice.ProxyPassword.Text());
  ZulGlobals->SetLogSizeLimit(choice.LogSizeLimit);
  Globals->SetAutoStart(choice.AutoStart);
  ZulGlobals->SetStayOnline(choice.StayOnline);
  ApplyStayOnline();
  ZulGlobals->WriteScheduleList(choice.Schedule);
  ZulGlobals->SetUseScheduleList(choice.UseScheduleList);
  ZulGlobals->SetAllowSmoothScrolling(choice.AllowSmoothScrolling);
  ApplySmoothScrolling(ZulGlobals->AllowSmoothScrolling());
  ZulGlobals->SetAllowAutodial(choice.AllowAutodial);
  if (IsAdministrator()) ApplyServiceChoice(choice.RunAsService);
  ZulGlobals->SetAdapter(choice.Adapter);
  ZulGlobals->SetConAdapter(choice.ConAdapter);
  if (writeTasks) writeTasks();
  Globals->RestoreSettingsKey();
  CheckRemoteAddress();
}

}  // namespace zul
