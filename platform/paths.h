#pragma once

#include <string>

namespace zul {

// Where the program keeps its files. Each folder can be moved with an environment variable, which
// the tests use to keep every file inside a temporary folder.

std::string MachineSettingsDir();  // ZUL_MACHINE_DIR, else /var/lib/tovira-zul
std::string UserSettingsDir();     // ZUL_USER_DIR, else $XDG_CONFIG_HOME/tovira-zul
std::string RuntimeDir();          // ZUL_RUNTIME_DIR, else $XDG_RUNTIME_DIR/tovira-zul, else /tmp/tovira-zul-UID
bool RuntimeDirOverridden();       // ZUL_RUNTIME_DIR is set
// ZUL_USER_RUNTIME_ROOT, else empty: the folder that stands in for /run/user when a root process
// looks for every user's desktop, so that a sandbox can hold other users' runtime folders too.
std::string UserRuntimeRootOverride();
std::string ProgramHome();         // ZUL_HOME, else the folder of the executable; ends with '/'
std::string ExecutablePath();      // full path of the running executable
std::string SystemdUnitDir();      // ZUL_SYSTEMD_DIR, else /etc/systemd/system
std::string PackagedUnitDir();     // ZUL_SYSTEMD_PACKAGED_DIR, else the packaged units' folder
std::string SystemctlCommand();    // ZUL_SYSTEMCTL, else systemctl
std::string HomeDir();             // HOME
std::string XdgConfigHome();       // XDG_CONFIG_HOME, else ~/.config
std::string XdgDataHome();         // XDG_DATA_HOME, else ~/.local/share
std::string XdgStateHome();        // XDG_STATE_HOME, else ~/.local/state

// The folder of the log files, ending with '/'. A program run from the folder it was installed
// to keeps its logs where users and systemd look for them: the service's in /var/log/tovira-zul,
// a user's in $XDG_STATE_HOME/tovira-zul. Run from anywhere else (its build tree, a copied
// folder) it keeps them beside the executable. ZUL_HOME, when set, holds both.
enum class TLogOwner { Service, User };
std::string LogDir(TLogOwner owner);

// What LogDir decides on, gathered from the environment and the running executable.
struct TLogDirFacts {
  std::string ZulHome;        // ZUL_HOME, empty when not set
  std::string ExecutableDir;  // folder of the running executable, ending with '/'
  bool Installed = false;     // it runs from the installed bin folder (RunsFromInstalledBinDir)
  std::string XdgStateHome;
};
std::string ChooseLogDir(TLogOwner owner, const TLogDirFacts& facts);

// The issuers that https:// trusts in place of the system's CA store: ZUL_CA_FILE (a PEM file),
// else empty for the system's store.
std::string CaFileOverride();

// Creates the folder and its parents; false when it cannot be made.
bool MakeDirectories(const std::string& path, unsigned mode = 0755);

}  // namespace zul
