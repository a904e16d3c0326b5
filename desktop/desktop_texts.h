#pragma once

namespace zul::texts {

// The service's start and stop notices as the desktop log shows them; the program folder and
// "Service.log" stand between the two halves of the first one.
inline constexpr const char* kServiceStartedBefore =
    "SERVICE: Started sucessfully.  Service will log to <font color=clGreen>";
inline constexpr const char* kServiceLogFile = "Service.log";
inline constexpr const char* kServiceStartedAfter =
    "</font> and will not process updates while graphical version is running.";
inline constexpr const char* kServiceStopped = "SERVICE: Stopped sucessfully.";

}  // namespace zul::texts
