#pragma once

namespace zul {

// Indexes into the status images shared by the host rows, the log view and the tray. Some
// images stand for several outcomes: kImageNoSuchHost also for an invalid address or group,
// kImageBanned also for a host that cannot be used.
inline constexpr int kImageUnderWay = 0;
inline constexpr int kImageNotTicked = 1;
inline constexpr int kImageRetryPending = 2;
inline constexpr int kImageUpdated = 3;
inline constexpr int kImageAlreadyCurrent = 4;
inline constexpr int kImageRedirect = 6;
inline constexpr int kImageNoSuchHost = 7;
inline constexpr int kImageNoHosts = 8;
inline constexpr int kImageBanned = 10;
inline constexpr int kImageTooMany = 12;
inline constexpr int kImageBadLogin = 14;
inline constexpr int kImageScheduleHeld = 18;
inline constexpr int kImageNone = -1;

}  // namespace zul
