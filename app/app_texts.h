#pragma once

namespace zul::texts {

inline constexpr const char* kAlreadyRunning = "Zul already running, switching to running copy.";

// A second service on the same settings: before and after the folder of the settings.
inline constexpr const char* kServiceAlreadyRunning =
    "Another service already runs on the settings in ";
inline constexpr const char* kServiceAlreadyRunningEnd = "; this one ends.";
// The lock cannot be had at all (before the file, then the cause).
inline constexpr const char* kServiceLockUnavailable = "Cannot take the service lock ";
inline constexpr const char* kServiceLockUnavailableEnd = "; the service runs without it.";

// A desktop start with no window system to open the window on.
inline constexpr const char* kNoDisplay =
    "no display to open the window on; run it on a desktop, or use \"zul -service\"";

}  // namespace zul::texts
