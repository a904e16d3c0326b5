#pragma once

#include "desktop/desktop_module.h"

#include <string>

namespace zul {

// A desktop start, decided before anything connects to the window system: the single-instance
// check needs none, so a second copy started from a terminal without a display still reaches
// the running copy. Only a copy that opens a window loads the desktop module.
struct TDesktopStart {
  bool switchToRunningCopy = false;
  const ZulDesktopModule* module = nullptr;  // set when the window opens
};

// Finds a running copy or else makes sure that a window can open: a display is there and the
// desktop module loads. False, after one line on stderr, when no window can open.
bool PrepareDesktopStart(TDesktopStart& start);

// The desktop mode once the settings and the engine exist: the nudge to the running copy, or
// the main window until the program ends. Returns the exit status.
int RunDesktop(const TDesktopStart& start, const std::string& firstArgument);

}  // namespace zul
