#include "platform/timer.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTest>

namespace zul {
namespace {

// A zero-interval Qt timer fires on every turn of the loop; a few turns show it.
int FiringsOverLoopTurns(TTimer& timer) {
  int fired = 0;
  timer.OnTimer = [&fired] { ++fired; };
  for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
  timer.OnTimer = nullptr;
  return fired;
}

TEST(TimerTest, AnIntervalOfZeroOrLessNeverFires) {
  for (int interval : {0, -5}) {
    // Switched on with the interval already set.
    TTimer off(interval, true);
    EXPECT_EQ(FiringsOverLoopTurns(off), 0) << interval;
    EXPECT_TRUE(off.Enabled());

    // The interval changed while the timer runs: it stops firing instead of spinning.
    TTimer running(1000, true);
    running.SetInterval(interval);
    EXPECT_EQ(FiringsOverLoopTurns(running), 0) << interval;
    EXPECT_TRUE(running.Enabled());
    EXPECT_EQ(running.Interval(), interval);
  }
}

TEST(TimerTest, APositiveIntervalRestartsTheTimer) {
  TTimer timer(0, true);
  timer.SetInterval(1);
  int fired = 0;
  timer.OnTimer = [&] {
    ++fired;
    timer.SetEnabled(false);
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return fired == 1; }, 5000));
  EXPECT_FALSE(timer.Enabled());
}

}  // namespace
}  // namespace zul
