/*
 * Checks that stop signals reach the Qt event loop as a StopRequested signal and that the previous
 * handling returns afterwards. The tests raise real signals in their own process, so a notifier or
 * another handler must be in place whenever one is raised.
 */
#include "platform/stop_signal_notifier.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTest>

#include <pthread.h>
#include <signal.h>

#include <vector>

namespace zul {
namespace {

std::vector<int> StopsAfter(TStopSignalNotifier& notifier, int signal) {
  std::vector<int> stops;
  QObject::connect(&notifier, &TStopSignalNotifier::StopRequested, &notifier,
                   [&stops](int which) { stops.push_back(which); });
  // The signal is delivered before raise returns, but the slot runs only once the loop turns. If
  // nothing comes within 5 seconds the list stays empty.
  raise(signal);
  // Once there, a second turn of the loop shows that it came only once.
  if (QTest::qWaitFor([&stops] { return !stops.empty(); }, 5000)) QCoreApplication::processEvents();
  return stops;
}

int CountingHandlerCalls = 0;
void CountingHandler(int) {
  ++CountingHandlerCalls;
}

TEST(StopSignalNotifierTest, EachStopSignalArrivesOnTheLoopOnce) {
  for (const int signal : TStopSignalNotifier::kSignals) {
    TStopSignalNotifier notifier;
    ASSERT_TRUE(notifier.Installed());
    EXPECT_EQ(StopsAfter(notifier, signal), std::vector<int>{signal}) << signal;
  }
}

TEST(StopSignalNotifierTest, NothingIsBlockedAndTheOldHandlingComesBack) {
  struct sigaction counting = {};
  counting.sa_handler = CountingHandler;
  sigemptyset(&counting.sa_mask);
  struct sigaction before = {};
  // Installed before the notifier, so that there is a known handler to come back to.
  sigaction(SIGHUP, &counting, &before);
  {
    TStopSignalNotifier notifier;
    // Only one notifier can be installed at a time.
    TStopSignalNotifier second;
    EXPECT_FALSE(second.Installed());
    sigset_t blocked;
    // A null set changes nothing and only reads the current mask.
    pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    for (const int signal : TStopSignalNotifier::kSignals)
      EXPECT_FALSE(sigismember(&blocked, signal));
    EXPECT_EQ(StopsAfter(notifier, SIGHUP), std::vector<int>{SIGHUP});
    EXPECT_EQ(CountingHandlerCalls, 0);
  }
  // The handler runs inside raise, so the count can be checked at once.
  raise(SIGHUP);
  EXPECT_EQ(CountingHandlerCalls, 1);
  sigaction(SIGHUP, &before, nullptr);
}

}  // namespace
}  // namespace zul
