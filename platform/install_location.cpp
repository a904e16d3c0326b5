#include "platform/install_location.h"

#include "platform/files.h"
#include "platform/paths.h"

#include <climits>
#include <cstdlib>

// Set for this file alone by the build (see the top CMakeLists.txt).
#ifndef ZUL_PACKAGED
#error "ZUL_PACKAGED must be defined by the build"
#endif
#ifndef ZUL_INSTALL_BINDIR
#error "ZUL_INSTALL_BINDIR must be defined by the build"
#endif

namespace zul {
namespace {

// The path with every link resolved; the path itself when it cannot be resolved.
std::string Resolved(const std::string& path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

}  // namespace

bool IsInBinDir(const std::string& executable, const std::string& binDir) {
  if (executable.empty() || binDir.empty()) return false;
  return Resolved(FolderOf(Resolved(executable))) == Resolved(binDir);
}

bool IsPackageLocation(bool packaged, const std::string& executable, const std::string& binDir) {
  return packaged && IsInBinDir(executable, binDir);
}

bool RunsFromInstalledBinDir() {
  return IsInBinDir(ExecutablePath(), ZUL_INSTALL_BINDIR);
}

bool RunsFromPackage() {
  return IsPackageLocation(ZUL_PACKAGED != 0, ExecutablePath(), ZUL_INSTALL_BINDIR);
}

}  // namespace zul
