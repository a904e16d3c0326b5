#pragma once

namespace zul {

// Indexes into the status images shared by the host rows, the log view and the tray.
inline constexpr int kImageUnderWay = 0;
inline constexpr int kImageNotTicked = 1;
inline constexpr int kImageRetryPending = 2;
inline constexpr int kImageScheduleHeld = 18;
inline constexpr int kImageNone = -1;

}  // namespace zul
