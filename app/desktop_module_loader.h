#pragma once

#include "desktop/desktop_module.h"

#include <string>

namespace zul {

// The desktop module's file name, beside the executable in the program's folder.
inline constexpr const char* kDesktopModuleFile = "zul-desktop.so";

// The desktop module's file: beside the executable (the build tree) when it is there, else in
// the program's library folder of the installation.
std::string DesktopModulePath();

// Loads the desktop module and returns its table, or null with a one-line error naming the file
// and the cause. Loaded once; the module stays until the process ends.
const ZulDesktopModule* LoadDesktopModule(std::string& error);

}  // namespace zul
