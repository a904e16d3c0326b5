#pragma once

namespace zul {

// The path of one smooth scroll of the log view: the speed grows evenly over the acceleration
// range, holds at its top, and falls evenly over the deceleration range. A scroll shorter than
// the two ranges together shares its distance between them in their proportion.
class TSmoothScroll {
 public:
  TSmoothScroll(int distance, int accelerationRange, int decelerationRange);

  int DurationMs() const;
  // The pixels covered after elapsedMs, from 0 to the distance, with the distance's sign.
  int OffsetAt(int elapsedMs) const;

 private:
  double distance_;  // without its sign
  double sign_;
  double accelerating_, cruising_, decelerating_;  // pixels of each phase
};

}  // namespace zul
