#pragma once

#include <sys/types.h>

#include <string>

namespace zul {

inline constexpr const char* kRemovalScriptName = "Rem.sh";

// The shell script that removes the program's folder once the uninstaller has ended: it waits
// for the process to end (a running executable could be unlinked at once, but its folder is in
// use until then), deletes the executable, the desktop module beside it, the event log, the
// read-me and itself, and removes the folder when nothing else is left in it. folder is the
// executable's own folder, absolute and ending with '/'; file is the executable's name in it. Every
// path is quoted, so no name can change what the script does.
std::string RemovalScript(const std::string& folder, const std::string& file, pid_t process);

}  // namespace zul
