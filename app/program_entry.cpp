#include "app/program_entry.h"

#include "app/app_texts.h"
#include "app/desktop_module_loader.h"
#include "app/desktop_start.h"
#include "app/uninstall.h"
#include "app/uninstall_prompts.h"
#include "app/uninstall_texts.h"
#include "engine/zul_globals.h"
#include "foundation/constants.h"
#include "foundation/globals.h"
#include "platform/daemon.h"
#include "platform/display.h"
#include "platform/instance_lock.h"
#include "platform/interaction.h"
#include "platform/process_identity.h"
#include "service/zul_service.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace zul {
namespace {

// Without a window the loop waits on a few sockets and timers, and Qt's own dispatcher does less
// work per wake-up than the GLib one, which only desktop libraries need. The choice is made when
// the application object is created; the variable goes again so that the programs that tasks
// start do not inherit it. A QT_NO_GLIB of the environment is left as it is.
std::unique_ptr<QCoreApplication> CreateCoreApplication(int& argc, char** argv) {
  const bool chosen = qEnvironmentVariableIsSet("QT_NO_GLIB");
  if (!chosen) qputenv("QT_NO_GLIB", "1");
  auto app = std::make_unique<QCoreApplication>(argc, argv);
  if (!chosen) qunsetenv("QT_NO_GLIB");
  return app;
}

// The event loop's application object: the desktop module's, connected to the window system,
// when a window opens; a QCoreApplication otherwise. The engine's timers need it, so it is made
// before the settings and the engine and destroyed after them.
class TApplicationObject {
 public:
  TApplicationObject(const ZulDesktopModule* desktop, int& argc, char** argv) : desktop_(desktop) {
    if (desktop_) {
      desktop_->open_application(&argc, argv);
    } else {
      core_ = CreateCoreApplication(argc, argv);
    }
  }
  ~TApplicationObject() {
    if (desktop_) desktop_->close_application();
  }
  TApplicationObject(const TApplicationObject&) = delete;
  TApplicationObject& operator=(const TApplicationObject&) = delete;

 private:
  const ZulDesktopModule* desktop_;
  std::unique_ptr<QCoreApplication> core_;
};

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

// The uninstaller asks in the desktop module's message boxes on a display. Without one, or when
// the module does not load (its line says why), it asks on the terminal.
const ZulDesktopModule* UninstallBoxes() {
  if (!DisplayAvailable()) return nullptr;
  std::string error;
  const ZulDesktopModule* desktop = LoadDesktopModule(error);
  if (!desktop) WriteProgramError(error);
  return desktop;
}

// With neither boxes nor a terminal nobody could say Yes, so the program refuses before it looks
// at anything.
int RunUninstall(const ZulDesktopModule* boxes) {
  std::unique_ptr<TUninstallPrompts> prompts;
  if (boxes) {
    prompts = MakeMessageBoxPrompts(*boxes);
  } else if (TerminalAvailable()) {
    prompts = MakeTerminalPrompts();
  } else {
    WriteProgramError(texts::kUninstallCannotAsk);
    return 1;
  }
  return Uninstall(*prompts, TUninstallTarget::OfThisProcess()) == UninstallResult::Removed ? 0 : 1;
}

int RunMode(ProgramMode mode, const TDesktopStart& desktop, const std::string& firstArgument,
            int& argc, char** argv) {
  switch (mode) {
    case ProgramMode::Service:
      return RunService(argc, argv);
    case ProgramMode::Uninstall:
      return RunUninstall(desktop.module);
    case ProgramMode::Desktop:
      break;
  }
  return RunDesktop(desktop, firstArgument);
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
  // What touches the window system is settled before anything does: the running copy, the
  // display, the desktop module.
  TDesktopStart desktop;
  if (mode == ProgramMode::Desktop && !PrepareDesktopStart(desktop)) return 1;
  if (mode == ProgramMode::Uninstall) desktop.module = UninstallBoxes();
  TApplicationObject app(desktop.module, argc, argv);

  std::string error;
  std::unique_ptr<TGlobals> globals = TGlobals::Create(error);
  if (!globals) {
    std::fprintf(stderr, "zul: %s\n", error.c_str());
    if (desktop.module)
      desktop.module->message_box(ZUL_BOX_ERROR, kApplicationTitle, error.c_str());
    return 1;
  }
  Globals = globals.get();

  auto engine = std::make_unique<TZulGlobals>(
      mode == ProgramMode::Service ? TZulGlobals::Mode::Service : TZulGlobals::Mode::Desktop);
  ZulGlobals = engine.get();

  const int status = RunMode(mode, desktop, firstArgument, argc, argv);

  engine.reset();
  ZulGlobals = nullptr;
  globals.reset();
  Globals = nullptr;
  return status;
}

}  // namespace zul
