#pragma once

#include "app/uninstall.h"
#include "desktop/desktop_module.h"

#include <memory>

namespace zul {

// Message boxes of the desktop module, whose application object is open on a display.
std::unique_ptr<TUninstallPrompts> MakeMessageBoxPrompts(const ZulDesktopModule& desktop);

// Questions and messages on the terminal of standard input and output.
std::unique_ptr<TUninstallPrompts> MakeTerminalPrompts();

// Whether the terminal answer means Yes: "y" or "yes" in any letter case, blanks around it
// allowed. Anything else, an empty line included, is No.
bool IsYesAnswer(const std::string& answer);

}  // namespace zul
