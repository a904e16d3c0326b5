/*
 * Decides how a desktop start goes and later carries it out. PrepareDesktopStart fills the
 * TDesktopStart that RunDesktop acts on, and ZulGlobals must be set between the two calls, since
 * both paths of RunDesktop use it.
 */
#include "app/desktop_start.h"

#include "app/app_texts.h"
#include "app/desktop_module_loader.h"
#include "engine/zul_globals.h"
#include "foundation/constants.h"
#include "foundation/globals.h"
#include "platform/display.h"
#include "platform/window_identity.h"

#include <QCoreApplication>

namespace zul {

bool PrepareDesktopStart(TDesktopStart& start) {
  // Clears any earlier outcome, so that on true either switchToRunningCopy or module is set, not
  // both.
  start = {};
  if (FindZulWindow(kMainWindowClass, kMainWindowCaption)) {
    start.switchToRunningCopy = true;
    return true;
  }
  if (!WindowSystemAvailable()) {
    WriteProgramError(texts::kNoDisplay);
    return false;
  }
  std::string error;
  start.module = LoadDesktopModule(error);
  if (!start.module) {
    WriteProgramError(error);
    return false;
  }
  return true;
}

int RunDesktop(const TDesktopStart& start, const std::string& firstArgument) {
  if (start.switchToRunningCopy) {
    SendZulMessage(kMainWindowClass, kMainWindowCaption, WM_ZUL_UPDATE_NOW, 0, 0);
    ZulGlobals->LogEvent(texts::kAlreadyRunning);
    return 0;
  }
  ZulGlobals->TrimLog();
  QCoreApplication::setApplicationName(QString::fromUtf8(kApplicationTitle));
  // module is not null here: PrepareDesktopStart returned true without asking for the switch.
  return start.module->run_main_window(firstArgument.c_str());
}

}  // namespace zul
