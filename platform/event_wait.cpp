#include "platform/event_wait.h"

#include <QCoreApplication>
#include <QThread>

#include <utility>

namespace zul {

namespace {

constexpr int kWaitStepMs = 100;

std::function<void()>& InstalledSleep() {
  static std::function<void()> sleep;
  return sleep;
}

void SleepOneStep() {
  if (InstalledSleep()) {
    InstalledSleep()();
    return;
  }
  QThread::msleep(kWaitStepMs);
}

}  // namespace

void SleepThenProcessEvents() {
  SleepOneStep();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void ProcessEventsThenSleep() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  SleepOneStep();
}

void ProcessPendingEvents() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void SetWaitSleep(std::function<void()> sleep) {
  InstalledSleep() = std::move(sleep);
}

}  // namespace zul
