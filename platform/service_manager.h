#pragma once

#include <string>
#include <vector>

namespace zul {

// The program's system service as a systemd unit "<name>.service", controlled through
// SystemctlCommand() (run directly with an argument list, never through a shell, with a bounded
// wait). Every call is synchronous and returns a plain result.
//
// The unit comes in two forms. The package ships it in PackagedUnitDir(); that file is the
// package's, so installing the service enables it and removing the service disables it. Without
// it (a program run from a folder of its own) the program writes the unit into
// SystemdUnitDir() and removes it again. A written unit, where one is left, is the one systemd
// runs, so it is the one served first.

// The unit file the program writes.
std::string UnitFilePath(const std::string& name);

// The unit file the package ships.
std::string PackagedUnitFilePath(const std::string& name);

// The written unit exists, or the packaged one is enabled ("systemctl is-enabled").
bool IsUnitInstalled(const std::string& name);

// Enables the packaged unit, or writes the unit and enables it: the packaged unit's text
// (started at boot once the network is up, started again after a crash within systemd's start
// rate limit, so a program that cannot start gives up instead of hammering the server, and
// hardened) with ExecStart= the command (each word quoted for systemd) and the folder of the
// command's program writable, as that program keeps its logs beside itself. Fails, leaving the
// existing file as it was, when a written unit is already there; a unit that cannot be enabled
// is removed again.
bool InstallUnit(const std::string& name, const std::vector<std::string>& command);

// Disables the unit; a written one is also removed and systemd reloaded. False when no unit is
// installed or a written one cannot be removed.
bool RemoveUnit(const std::string& name);

// Start and stop requests that do not wait for the unit to change state (--no-block).
bool StartUnit(const std::string& name);
bool StopUnit(const std::string& name);

// "systemctl is-active" says active.
bool IsUnitActive(const std::string& name);

// One word of an ExecStart= line: in double quotes, with C escapes, "%%" and "$$", so that
// blanks, quotes and specifiers in it reach the program unchanged.
std::string SystemdQuote(const std::string& word);

// A path for a setting that takes a list of paths (ReadWritePaths=): in double quotes, with C
// escapes and "%%"; such settings expand no variables, so "$" stays as it is.
std::string SystemdQuotePath(const std::string& path);

}  // namespace zul
