#pragma once

#include <QDateTime>

#include <functional>

namespace zul {

// The one source of the local wall-clock time for the whole program. Tests replace it; the
// end-to-end tests run the executable under faketime instead.
QDateTime Now();

// Replaces the clock; an empty function restores the system clock.
void SetClock(std::function<QDateTime()> clock);

}  // namespace zul
