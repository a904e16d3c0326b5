#include "platform/event_wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace zul {

namespace {

constexpr int kWaitStepMs = 100;

std::function<void()>& InstalledStep() {
  static std::function<void()> step;
  return step;
}

// Each pass blocks in the event loop until something happens; the single-shot timer makes the
// end of the step such a thing. A timer that fires a little early (timers round) is started
// again for what is left, so the step never ends before its deadline unless done() holds.
void RunEventLoopStep(const std::function<bool()>& done) {
  if (InstalledStep()) {
    InstalledStep()();
    ProcessPendingEvents();
    return;
  }
  const QDeadlineTimer deadline(kWaitStepMs, Qt::PreciseTimer);
  QTimer wake;
  wake.setSingleShot(true);
  wake.setTimerType(Qt::PreciseTimer);
  do {
    if (!wake.isActive())
      wake.start(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  } while (!done() && !deadline.hasExpired());
}

}  // namespace

void WaitForEvents(const std::function<bool()>& done) {
  RunEventLoopStep(done);
}

void ProcessEventsThenWait(const std::function<bool()>& done) {
  ProcessPendingEvents();
  if (!done()) RunEventLoopStep(done);
}

void ProcessPendingEvents() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void SetWaitSleep(std::function<void()> step) {
  InstalledStep() = std::move(step);
}

}  // namespace zul
