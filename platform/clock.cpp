/*
 * Keeps one replaceable clock function in a process-wide static without a lock, so SetClock must
 * not overlap Now.
 */
#include "platform/clock.h"

namespace zul {
namespace {
std::function<QDateTime()>& ClockFunction() {
  static std::function<QDateTime()> clock;
  return clock;
}
}  // namespace

QDateTime Now() {
  auto& clock = ClockFunction();
  return clock ? clock() : QDateTime::currentDateTime();
}

void SetClock(std::function<QDateTime()> clock) { ClockFunction() = std::move(clock); }

}  // namespace zul
