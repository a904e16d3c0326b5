#pragma once

#include <string>

namespace zul {

// Whether the running executable runs from the bin folder the build installs to
// (CMAKE_INSTALL_FULL_BINDIR): an installed program, whether by a package or cmake --install.
bool RunsFromInstalledBinDir();

// Whether the running executable is the one a distribution package installed: the build was
// made for a package (the CMake option ZUL_PACKAGED) and the executable runs from the package's
// bin folder. The package's files then belong to the package manager, not to the program.
bool RunsFromPackage();

// The rule behind both: the executable's folder is binDir. Both paths are compared after
// resolving links, so /bin/zul on a merged /usr counts as /usr/bin/zul.
bool IsInBinDir(const std::string& executable, const std::string& binDir);
bool IsPackageLocation(bool packaged, const std::string& executable, const std::string& binDir);

}  // namespace zul
