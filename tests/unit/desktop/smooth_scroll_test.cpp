#include "desktop/smooth_scroll.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zul {
namespace {

struct ScrollCase {
  int distance, acceleration, deceleration;
  int duration;
  int at, offset;  // a point on the way
};

TEST(SmoothScrollTest, SpeedsUpHoldsAndSlowsDownOverTheRanges) {
  const ScrollCase cases[] = {
      // Longer than both ranges: 120 px speeding up, 640 at top speed, 240 slowing down.
      {1000, 120, 240, 240 + 640 + 480, 240, 120},
      {1000, 120, 240, 1360, 880, 760},
      // Shorter: the distance is shared in the ranges' proportion, 20 up and 40 down.
      {60, 120, 240, 120, 40, 20},
      {-60, 120, 240, 120, 40, -20},
      // No ranges: at top speed all the way.
      {50, 0, 0, 50, 25, 25},
      {0, 120, 240, 0, 10, 0},
  };
  for (const ScrollCase& c : cases) {
    const TSmoothScroll path(c.distance, c.acceleration, c.deceleration);
    const std::string name = std::to_string(c.distance) + "/" + std::to_string(c.acceleration);
    EXPECT_EQ(path.DurationMs(), c.duration) << name;
    EXPECT_EQ(path.OffsetAt(c.at), c.offset) << name;
    EXPECT_EQ(path.OffsetAt(0), 0) << name;
    EXPECT_EQ(path.OffsetAt(c.duration), c.distance) << name;
    EXPECT_EQ(path.OffsetAt(c.duration + 500), c.distance) << name;
    int previous = 0;
    for (int t = 0; t <= c.duration; ++t) {
      const int offset = std::abs(path.OffsetAt(t));
      ASSERT_GE(offset, previous) << name << " at " << t;
      ASSERT_LE(offset - previous, 2) << name << " at " << t;  // never faster than top speed
      previous = offset;
    }
  }
}

}  // namespace
}  // namespace zul
