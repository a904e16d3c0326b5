#pragma once

namespace zul::texts {

// Log lines of the engine core, exactly as users and tools expect them.
inline constexpr const char* kLoggingStarted = "***Logging started.***";
inline constexpr const char* kLoggingEnding = "***Logging ending.***";

// Log file names in the log folder.
inline constexpr const char* kServiceLogName = "Service.log";
inline constexpr const char* kDesktopLogPrefix = "Zul - ";
inline constexpr const char* kDesktopLogSuffix = ".log";

// The description part of an address entry when the adapter table cannot be used.
inline constexpr const char* kUnidentifiedAdapter = " | Unidentified";
inline constexpr const char* kDescriptionSeparator = " | ";

}  // namespace zul::texts
