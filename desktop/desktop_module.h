#pragma once

#include <stddef.h>

// The desktop program as a module (zul-desktop.so) that zul loads only for a window or a message
// box, so that the service, and the uninstaller on a terminal, never map Qt Gui, Qt Widgets or a
// window system's libraries. The module has no engine of its own: it binds to the engine,
// foundation and platform of the executable that loads it, and so shares their one copy of
// every global. Its one entry point has a C signature and returns the table below; zul checks
// the table's size and version before it uses it.

extern "C" {

enum ZulMessageBox {
  ZUL_BOX_ERROR,        // OK only
  ZUL_BOX_WARNING,      // OK only
  ZUL_BOX_INFORMATION,  // OK only
  ZUL_BOX_QUESTION      // Yes and No, No the default
};

struct ZulDesktopModule {
  size_t size;          // sizeof(struct ZulDesktopModule) as the module was built
  const char* version;  // the program's version text as the module was built

  // Connects to the window system and creates the desktop's application object, which the
  // settings and the engine need before they are made. Qt ends the process when the window
  // system cannot be reached, so the caller makes sure that a display is there first.
  void (*open_application)(int* argc, char** argv);
  // Destroys it, once the engine and the settings are gone.
  void (*close_application)(void);
  // A modal message box with the caption and the text. Returns nonzero when the question was
  // answered Yes.
  int (*message_box)(enum ZulMessageBox kind, const char* caption, const char* text);
  // Creates the main window and runs the event loop until the program ends; returns the exit
  // status. first_argument is the program's first argument as main() got it.
  int (*run_main_window)(const char* first_argument);
};

typedef const struct ZulDesktopModule* (*ZulDesktopModuleEntry)(void);

}  // extern "C"

// The name of the entry point, for dlsym.
inline constexpr const char* kDesktopModuleEntry = "ZulDesktopModuleTable";
