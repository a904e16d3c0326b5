#include "app/program_entry.h"

#include "app/app_texts.h"
#include "app/uninstall.h"
#include "app/uninstall_prompts.h"
#include "app/uninstall_texts.h"
#include "desktop/main_window.h"
#include "desktop/message_box.h"
#include "desktop/zul_controller.h"
#include "engine/zul_globals.h"
#include "foundation/constants.h"
#include "foundation/globals.h"
#include "platform/daemon.h"
#include "platform/instance_lock.h"
#include "platform/interaction.h"
#include "platform/process_identity.h"
#include "platform/window_identity.h"
#include "service/zul_service.h"

#include <QApplication>
#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace zul {
namespace {

// The uninstaller asks in a message box when there is a display to show one on.
bool NeedsWidgets(ProgramMode mode) {
  return mode == ProgramMode::Desktop || (mode == ProgramMode::Uninstall && DisplayAvailable());
}

std::unique_ptr<QCoreApplication> CreateApplication(ProgramMode mode, int& argc, char** argv) {
  if (NeedsWidgets(mode)) return std::make_unique<QApplication>(argc, argv);
  return std::make_unique<QCoreApplication>(argc, argv);
}

int RunDesktop(const std::string& firstArgument) {
  if (FindZulWindow(kMainWindowClass, kMainWindowCaption)) {
    SendZulMessage(kMainWindowClass, kMainWindowCaption, WM_ZUL_UPDATE_NOW, 0, 0);
    ZulGlobals->LogEvent(texts::kAlreadyRunning);
    return 0;
  }
  ZulGlobals->TrimLog();
  QCoreApplication::setApplicationName(QString::fromUtf8(kApplicationTitle));
  int status = 0;
  {
    TZulController controller(firstArgument);
    TZul window(controller);
    // A retired version or a first start without an account ends during the creation.
    if (window.Ended()) return 0;
    window.ShowAtStart();
    status = QCoreApplication::exec();
  }
  return status;
}

// One service per settings store: two would both send every update. The lock lives beside the
// store and is held until the service has stopped.
int RunService(int& argc, char** argv) {
  const std::string folder = Globals->Registry.RootDir();
  const std::string lockFile = folder + "/service.lock";
  TInstanceLock lock;
  const TInstanceLock::Result taken = lock.Take(lockFile);
  const int cause = errno;
  switch (taken) {
    case TInstanceLock::Result::Taken:
      break;
    case TInstanceLock::Result::HeldElsewhere:
      ZulGlobals->LogEvent(texts::kServiceAlreadyRunning + folder +
                           texts::kServiceAlreadyRunningEnd);
      return 1;
    case TInstanceLock::Result::Unavailable:
      // A guard, not a precondition: a store the service can read still serves.
      ZulGlobals->LogEvent(texts::kServiceLockUnavailable + lockFile + ": " + std::strerror(cause) +
                           texts::kServiceLockUnavailableEnd);
      break;
  }
  ZulGlobals->TrimLog();
  return RunServiceApplication(argc, argv);
}

// Message boxes with a display, else the terminal; with neither nobody could say Yes, so the
// program refuses before it looks at anything.
int RunUninstall() {
  std::unique_ptr<TUninstallPrompts> prompts;
  if (NeedsWidgets(ProgramMode::Uninstall)) {
    prompts = MakeMessageBoxPrompts();
  } else if (TerminalAvailable()) {
    prompts = MakeTerminalPrompts();
  } else {
    WriteProgramError(texts::kUninstallCannotAsk);
    return 1;
  }
  return Uninstall(*prompts, TUninstallTarget::OfThisProcess()) == UninstallResult::Removed ? 0 : 1;
}

int RunMode(ProgramMode mode, const std::string& firstArgument, int& argc, char** argv) {
  switch (mode) {
    case ProgramMode::Service:
      return RunService(argc, argv);
    case ProgramMode::Uninstall:
      return RunUninstall();
    case ProgramMode::Desktop:
      break;
  }
  return RunDesktop(firstArgument);
}

}  // namespace

ProgramMode ModeFromArguments(int argc, char** argv) {
  if (argc < 2 || !argv[1]) return ProgramMode::Desktop;
  if (std::strcmp(argv[1], "-service") == 0) return ProgramMode::Service;
  if (std::strcmp(argv[1], "-uninstall") == 0) return ProgramMode::Uninstall;
  return ProgramMode::Desktop;
}

int RunProgram(int argc, char** argv) {
  const ProgramMode mode = ModeFromArguments(argc, argv);
  // Taken before the application object removes the arguments it knows from argv.
  const std::string firstArgument = argc > 1 && argv[1] ? argv[1] : "";
  // Before the first password is read: the service holds them while it runs unattended. The
  // stop signals were blocked in main, before anything else.
  if (mode == ProgramMode::Service) ForbidCoreDumps();
  // The event loop's application object comes first: the engine's timers need it.
  std::unique_ptr<QCoreApplication> app = CreateApplication(mode, argc, argv);

  std::string error;
  std::unique_ptr<TGlobals> globals = TGlobals::Create(error);
  if (!globals) {
    std::fprintf(stderr, "zul: %s\n", error.c_str());
    if (mode == ProgramMode::Desktop) {
      MessageBox::Show(nullptr, kApplicationTitle, error, MessageBox::Icon::Error);
    }
    return 1;
  }
  Globals = globals.get();

  auto engine = std::make_unique<TZulGlobals>(
      mode == ProgramMode::Service ? TZulGlobals::Mode::Service : TZulGlobals::Mode::Desktop);
  ZulGlobals = engine.get();

  const int status = RunMode(mode, firstArgument, argc, argv);

  engine.reset();
  ZulGlobals = nullptr;
  globals.reset();
  Globals = nullptr;
  return status;
}

}  // namespace zul
