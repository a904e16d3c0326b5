#include "platform/event_wait.h"

#include <QCoreApplication>
#include <QThread>

namespace zul {

namespace {
constexpr int kWaitStepMs = 100;
}

void SleepThenProcessEvents() {
  QThread::msleep(kWaitStepMs);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void ProcessEventsThenSleep() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  QThread::msleep(kWaitStepMs);
}

void ProcessPendingEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

}  // namespace zul
