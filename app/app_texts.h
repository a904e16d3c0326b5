#pragma once

namespace zul::texts {

inline constexpr const char* kAlreadyRunning = "Zul already running, switching to running copy.";

}  // namespace zul::texts
