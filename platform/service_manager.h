#pragma once

#include <string>
#include <vector>

namespace zul {

// The program's system service as a systemd unit "<name>.service" in SystemdUnitDir(),
// controlled through SystemctlCommand() (run directly with an argument list, never through a
// shell, with a bounded wait). Every call is synchronous and returns a plain result.

std::string UnitFilePath(const std::string& name);

// The unit file exists.
bool IsUnitInstalled(const std::string& name);

// Writes the unit and enables it: started at boot once the network is up, ExecStart= the
// command (each word quoted for systemd), started again after a crash within systemd's start
// rate limit, so a program that cannot start gives up instead of hammering the server. Fails,
// leaving the existing file as it was, when the unit is already there; a unit that cannot be
// enabled is removed again.
bool InstallUnit(const std::string& name, const std::string& description,
                 const std::vector<std::string>& command);

// Disables the unit, removes its file and reloads systemd; false when there is no unit file or
// it cannot be removed.
bool RemoveUnit(const std::string& name);

// Start and stop requests that do not wait for the unit to change state (--no-block).
bool StartUnit(const std::string& name);
bool StopUnit(const std::string& name);

// "systemctl is-active" says active.
bool IsUnitActive(const std::string& name);

// One word of an ExecStart= line: in double quotes, with C escapes, "%%" and "$$", so that
// blanks, quotes and specifiers in it reach the program unchanged.
std::string SystemdQuote(const std::string& word);

}  // namespace zul
