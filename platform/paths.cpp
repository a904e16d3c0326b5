/*
 * Works out folders and commands from environment variables, with built-in fallbacks. Nothing is
 * cached here, so a changed variable counts from the next call on. The log folder is found in two
 * steps: one gathers facts from the process, the other decides on those facts alone. Only
 * MakeDirectories changes the disk; the rest just build text.
 */
#include "platform/paths.h"

#include "platform/install_location.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace zul {
namespace {

// An unset variable and one set to nothing both come back empty, so callers cannot tell them apart
// and treat both as not set.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string EnvOr(const char* name, const std::string& fallback) {
  std::string value = Env(name);
  return value.empty() ? fallback : value;
}

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

// The folder of the running executable, ending with '/'.
std::string ExecutableDir() {
  std::string exe = ExecutablePath();
  auto slash = exe.rfind('/');
  return slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1);
}

}  // namespace

std::string HomeDir() { return EnvOr("HOME", "/root"); }
std::string XdgConfigHome() { return EnvOr("XDG_CONFIG_HOME", HomeDir() + "/.config"); }
std::string XdgDataHome() { return EnvOr("XDG_DATA_HOME", HomeDir() + "/.local/share"); }
std::string XdgStateHome() { return EnvOr("XDG_STATE_HOME", HomeDir() + "/.local/state"); }

std::string CaFileOverride() { return Env("ZUL_CA_FILE"); }

std::string MachineSettingsDir() { return EnvOr("ZUL_MACHINE_DIR", "/var/lib/tovira-zul"); }
std::string UserSettingsDir() { return EnvOr("ZUL_USER_DIR", XdgConfigHome() + "/tovira-zul"); }

bool RuntimeDirOverridden() { return !Env("ZUL_RUNTIME_DIR").empty(); }

std::string UserRuntimeRootOverride() { return Env("ZUL_USER_RUNTIME_ROOT"); }

// With neither variable set, user 1000 gets /tmp/tovira-zul-1000; the number keeps users apart in
// the shared folder.
std::string RuntimeDir() {
  if (RuntimeDirOverridden()) return Env("ZUL_RUNTIME_DIR");
  std::string xdg = Env("XDG_RUNTIME_DIR");
  if (!xdg.empty()) return xdg + "/tovira-zul";
  return "/tmp/tovira-zul-" + std::to_string(getuid());
}

std::string ExecutablePath() {
  char buffer[PATH_MAX];
  // readlink adds no terminating zero, so the text is built from the returned length. On failure
  // the path is empty, and ExecutableDir then falls back to "./".
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return std::string();
  return std::string(buffer, static_cast<size_t>(n));
}

std::string ProgramHome() {
  std::string home = Env("ZUL_HOME");
  if (!home.empty()) return WithSlash(home);
  return ExecutableDir();
}

// The order of the checks matters: ZulHome wins even for an installed program, and the owner
// counts only when the program is installed.
std::string ChooseLogDir(TLogOwner owner, const TLogDirFacts& facts) {
  if (!facts.ZulHome.empty()) return WithSlash(facts.ZulHome);
  if (!facts.Installed) return facts.ExecutableDir;
  if (owner == TLogOwner::Service) return "/var/log/tovira-zul/";
  return WithSlash(facts.XdgStateHome) + "tovira-zul/";
}

std::string LogDir(TLogOwner owner) {
  TLogDirFacts facts;
  facts.ZulHome = Env("ZUL_HOME");
  facts.ExecutableDir = ExecutableDir();
  facts.Installed = RunsFromInstalledBinDir();
  facts.XdgStateHome = XdgStateHome();
  return ChooseLogDir(owner, facts);
}

std::string SystemdUnitDir() { return EnvOr("ZUL_SYSTEMD_DIR", "/etc/systemd/system"); }
std::string PackagedUnitDir() { return EnvOr("ZUL_SYSTEMD_PACKAGED_DIR", ZUL_SYSTEMD_UNIT_DIR); }
std::string SystemctlCommand() { return EnvOr("ZUL_SYSTEMCTL", "systemctl"); }

bool MakeDirectories(const std::string& path, unsigned mode) {
  if (path.empty()) return false;
  // Each pass makes one longer prefix: "/a/b" gives "/a", then "/a/b". The search starts at 1 so
  // that a leading slash does not yield an empty first part.
  for (size_t pos = 1;; ++pos) {
    pos = path.find('/', pos);
    std::string part = path.substr(0, pos);
    if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
    if (pos == std::string::npos) break;
  }
  // EEXIST is also what mkdir reports for a plain file, so the final check confirms that the path
  // is a folder.
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace zul
