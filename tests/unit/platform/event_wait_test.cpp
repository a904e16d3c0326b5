#include "platform/event_wait.h"

#include "tests/unit/support/sandbox.h"

#include <QTimer>

#include <string>
#include <vector>

namespace zul::test {
namespace {

using EventWaitTest = SandboxedTest;

TEST_F(EventWaitTest, EachStyleKeepsItsOrderOfSleepAndEvents) {
  std::vector<std::string> steps;
  SetWaitSleep([&] { steps.push_back("sleep"); });
  const struct {
    void (*wait)();
    std::vector<std::string> expected;
  } cases[] = {
      {SleepThenProcessEvents, {"sleep", "event"}},
      {ProcessEventsThenSleep, {"event", "sleep"}},
      {ProcessPendingEvents, {"event"}},
  };
  for (const auto& c : cases) {
    steps.clear();
    QTimer::singleShot(0, [&] { steps.push_back("event"); });
    c.wait();
    EXPECT_EQ(steps, c.expected);
  }
}

}  // namespace
}  // namespace zul::test
