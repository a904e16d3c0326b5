#pragma once

#include <string_view>

namespace zul {

// The service's unit as the package installs it, with "@ZUL_EXEC_START@" in place of the
// ExecStart= command: compiled in from the one template the package's unit is made from.
std::string_view ServiceUnitTemplate();

}  // namespace zul
