/*
 * Checks the waiting functions that run Qt events until a condition holds or one step has passed.
 * The first test replaces the step with a recorder to see the order of step and events; the others
 * use the real step and measure time, with zero and short timers as the events.
 */
#include "platform/event_wait.h"

#include "tests/unit/support/sandbox.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace zul::test {
namespace {

using EventWaitTest = SandboxedTest;

// The step length the real wait is expected to have; the timing checks below are measured against
// it.
constexpr qint64 kStepMs = 100;

void RunLoopFor(qint64 ms) {
  QEventLoop loop;
  QTimer::singleShot(static_cast<int>(ms), &loop, &QEventLoop::quit);
  loop.exec();
}

TEST_F(EventWaitTest, TheTestStepKeepsEachStylesOrderOfStepAndEvents) {
  std::vector<std::string> steps;
  SetWaitSleep([&] { steps.push_back("step"); });
  const auto never = [] { return false; };
  // Even with a condition that is never true, each wait makes a single round. In the third case
  // the event makes the condition hold, so the step is left out.
  const struct {
    std::function<void()> wait;
    std::vector<std::string> expected;
  } cases[] = {
      {[&] { WaitForEvents(never); }, {"step", "event"}},
      {[&] { ProcessEventsThenWait(never); }, {"event", "step"}},
      {[&] { ProcessEventsThenWait([&] { return !steps.empty(); }); }, {"event"}},
      {ProcessPendingEvents, {"event"}},
  };
  for (const auto& c : cases) {
    steps.clear();
    QTimer::singleShot(0, [&] { steps.push_back("event"); });
    c.wait();
    EXPECT_EQ(steps, c.expected);
  }
}

// The real step: the loop runs, and the wait ends with the handler that makes done() hold.
class RealEventWaitTest : public EventWaitTest {
 protected:
  void SetUp() override {
    EventWaitTest::SetUp();
    // An empty function brings back the real step.
    SetWaitSleep({});
  }
};

TEST_F(RealEventWaitTest, EndsWithTheHandlerThatMakesItsConditionHold) {
  for (const bool serviceStyle : {false, true}) {
    int handled = 0;
    bool late = false;
    QTimer::singleShot(0, [&] { ++handled; });
    // The second timer is needed to show that the wait goes on after a handler that leaves the
    // condition false, at handled == 1.
    QTimer::singleShot(5, [&] { ++handled; });
    QTimer::singleShot(kStepMs / 2, [&] { late = true; });
    QElapsedTimer clock;
    clock.start();
    const auto done = [&] { return handled == 2; };
    serviceStyle ? ProcessEventsThenWait(done) : WaitForEvents(done);
    EXPECT_EQ(handled, 2);
    EXPECT_FALSE(late) << "the wait went on after its condition held";
    EXPECT_LT(clock.elapsed(), kStepMs);
    RunLoopFor(kStepMs);  // the late timer fires here, not in the next case
  }
}

TEST_F(RealEventWaitTest, EndsAtTheEndOfTheStepWhenNothingHappens) {
  int asked = 0;
  QElapsedTimer clock;
  clock.start();
  WaitForEvents([&] {
    ++asked;
    return false;
  });
  EXPECT_GE(clock.elapsed(), kStepMs);
  EXPECT_GE(asked, 1);
}

TEST_F(RealEventWaitTest, AsksAgainAfterEveryHandlerAndAllowsNestedWaits) {
  std::vector<std::string> seen;
  bool outerDone = false;
  QTimer::singleShot(0, [&] {
    seen.push_back("outer handler");
    bool innerDone = false;
    QTimer::singleShot(2, [&] { innerDone = true; });
    WaitForEvents([&] { return innerDone; });
    seen.push_back(innerDone ? "inner done" : "inner timed out");
    outerDone = true;
  });
  WaitForEvents([&] {
    seen.push_back("asked");
    return outerDone;
  });
  // "asked" comes once and last: the inner wait runs inside the outer handler, and the outer
  // condition is asked only after that handler returns.
  const std::vector<std::string> expected = {"outer handler", "inner done", "asked"};
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace zul::test
