#pragma once

#include "foundation/constants.h"

namespace zul::texts {

// The uninstaller's message boxes carry the desktop window's caption.
inline constexpr const char* kUninstallCaption = kMainWindowCaption;
inline constexpr const char* kUninstallNeedsAdministrator =
    "Because the Tovira Zul Service is installed, to continue uninstalling you will need to log "
    "in as a system administror.  Please do so if you wish to continue uninstaltion.";
inline constexpr const char* kUninstallQuestion =
    "Are you sure you wish to uninstall Tovira Zul " ZUL_VERSION_TEXT
    "?  This will remove all files and settings used by this application and dynamic updates "
    "will no longer be performed.";
inline constexpr const char* kUninstallComplete = "Uninstall complete.";
// The line added to the last message when the program's files belong to its package.
inline constexpr const char* kUninstallPackageFiles =
    "The program files belong to its package; remove them with: "
    "sudo apt remove tovira-zul tovira-zul-service";

// On the terminal: the answer hint after the question, and the refusal without any way to ask.
inline constexpr const char* kTerminalYesNo = " [y/N] ";
inline constexpr const char* kUninstallCannotAsk =
    "-uninstall asks for confirmation on the display or on a terminal, and here is neither; "
    "nothing was changed.";

}  // namespace zul::texts
