/*
 * Splits a scroll distance into three phases, held in pixels, and derives the times from them on
 * request. Nothing changes after construction, so elapsed times may be asked for in any order.
 */
#include "desktop/smooth_scroll.h"

#include <algorithm>
#include <cmath>

namespace zul {
namespace {

constexpr double kTopSpeed = 1.0;  // pixels per millisecond

}  // namespace

TSmoothScroll::TSmoothScroll(int distance, int accelerationRange, int decelerationRange)
    : distance_(std::abs(distance)), sign_(distance < 0 ? -1.0 : 1.0) {
  const double up = std::max(accelerationRange, 0);
  const double down = std::max(decelerationRange, 0);
  // Distance 100 with ranges 100 and 300 gives share 0.25 and phases of 25, 0 and 75 pixels. The
  // divisor exceeds distance_ here, so it is not zero.
  const double share = up + down > distance_ ? distance_ / (up + down) : 1.0;
  accelerating_ = up * share;
  decelerating_ = down * share;
  cruising_ = distance_ - accelerating_ - decelerating_;
}

// Under even acceleration from rest a phase takes twice as long as at top speed.
int TSmoothScroll::DurationMs() const {
  // Rounded up, so that OffsetAt(DurationMs()) is the full distance.
  return static_cast<int>(
      std::ceil((2 * accelerating_ + cruising_ + 2 * decelerating_) / kTopSpeed));
}

int TSmoothScroll::OffsetAt(int elapsedMs) const {
  const double t = std::max(elapsedMs, 0);
  const double accelerationEnd = 2 * accelerating_ / kTopSpeed;
  const double cruiseEnd = accelerationEnd + cruising_ / kTopSpeed;
  const double end = cruiseEnd + 2 * decelerating_ / kTopSpeed;
  double covered = distance_;
  if (t < accelerationEnd) {
    // Half of acceleration times t squared: 25 pixels take 50 ms, and t = 25 gives 6.25. An empty
    // phase fails its strict comparison, so nothing divides by zero.
    covered = kTopSpeed / accelerationEnd * t * t / 2;
  } else if (t < cruiseEnd) {
    covered = accelerating_ + kTopSpeed * (t - accelerationEnd);
  } else if (t < end) {
    const double left = end - t;
    covered = distance_ - kTopSpeed / (end - cruiseEnd) * left * left / 2;
  }
  return static_cast<int>(std::lround(sign_ * std::min(covered, distance_)));
}

}  // namespace zul
