#include "platform/timer.h"

namespace zul {

TTimer::TTimer(int intervalMs, bool enabled, QObject* parent)
    : QObject(parent), interval_(intervalMs) {
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, this, &TTimer::Fire);
  SetEnabled(enabled);
}

void TTimer::SetInterval(int intervalMs) {
  interval_ = intervalMs;
  if (enabled_) Restart();
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Restart();
}

void TTimer::Restart() {
  // An interval of zero or less never fires, like a window timer; a zero Qt timer would spin.
  if (enabled_ && interval_ > 0) {
    timer_.start(interval_);
  } else {
    timer_.stop();
  }
}

void TTimer::Fire() {
  // A timer stays on until its owner turns it off, like a window timer; handlers that want a
  // single shot switch themselves off first.
  if (enabled_ && OnTimer) OnTimer();
}

}  // namespace zul
