#pragma once

#include "app/uninstall.h"

#include <memory>

namespace zul {

// Message boxes; needs the widget application object of a display.
std::unique_ptr<TUninstallPrompts> MakeMessageBoxPrompts();

// Questions and messages on the terminal of standard input and output.
std::unique_ptr<TUninstallPrompts> MakeTerminalPrompts();

// Whether the terminal answer means Yes: "y" or "yes" in any letter case, blanks around it
// allowed. Anything else, an empty line included, is No.
bool IsYesAnswer(const std::string& answer);

}  // namespace zul
