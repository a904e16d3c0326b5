/*
 * Builds the service's parts and orders its start and stop. The start and stop notices leave from
 * different threads: stop_noticed_, set under notice_mutex_, keeps a start notice from beginning
 * once the stop has, and the join lets one already under way finish first.
 */
#include "service/zul_service.h"

#include "engine/address_detection.h"
#include "engine/driver_registration.h"
#include "engine/zul_globals.h"
#include "foundation/constants.h"
#include "platform/daemon.h"
#include "platform/window_identity.h"
#include "platform/window_presence.h"

namespace zul {
namespace {
// The notice's parameters: wParam 1, lParam 1 when started and 2 when stopping.
constexpr intptr_t kNoticeFromService = 1;
constexpr intptr_t kNoticeStarted = 1;
constexpr intptr_t kNoticeStopping = 2;
}  // namespace

TToviraZulService::TToviraZulService()
    : desktop_window_(std::make_unique<TWindowPresence>(kMainWindowClass, kMainWindowCaption,
                                                        WindowSearch::AllDesktops)) {
  CreateAddressWork();
  CreateUpdateWork();
  // The registration refers to the detector and the update driver, so both must have been made by
  // now.
  registration_ =
      std::make_unique<TDriverRegistration>(nullptr, detector_.get(), update_driver_.get());
}

TToviraZulService::~TToviraZulService() {
  // Destroying a std::thread that is still joinable would terminate the program, and the notice
  // thread uses this object.
  AwaitStartNotice();
  ClearItems();
}

void TToviraZulService::ServiceStart() {
  {
    std::lock_guard<std::mutex> lock(notice_mutex_);
    if (!stop_noticed_ && !start_notice_.joinable()) {
      start_notice_ = std::thread([this] { NotifyDesktop(kNoticeFromService, kNoticeStarted); });
    }
  }
  NotifyReady();
  CheckRemoteAddress();
}

void TToviraZulService::ServiceStop() {
  {
    std::lock_guard<std::mutex> lock(notice_mutex_);
    stop_noticed_ = true;
  }
  // The join needs no lock: with stop_noticed_ set, ServiceStart no longer assigns the thread.
  // Waiting under the lock would hold up a ServiceStart on the main thread.
  AwaitStartNotice();
  NotifyDesktop(kNoticeFromService, kNoticeStopping);
  Stopping = true;
}

// Each exchange with a window ends within the window send limit, so this waits no longer.
void TToviraZulService::AwaitStartNotice() {
  if (start_notice_.joinable()) start_notice_.join();
}

void TToviraZulService::NotifyDesktop(intptr_t wParam, intptr_t lParam) {
  SendZulMessage(kMainWindowClass, kMainWindowCaption, WM_ZUL_SERVICE_NOTICE, wParam, lParam,
                 nullptr, WindowSearch::AllDesktops);
}

bool TToviraZulService::DesktopWindowExists() {
  return desktop_window_->Exists();
}

}  // namespace zul
