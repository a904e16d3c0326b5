#pragma once

#include <functional>

namespace zul {

// The nested waits of the program: the caller sleeps a moment and lets the event loop run
// handlers in between. Any handler may run inside them, so callers re-check their own state
// (terminating, stopping, freed items) after every call.

// Desktop style: sleep 100 ms first, then handle every pending event.
void SleepThenProcessEvents();

// Service style: handle pending events once, then sleep 100 ms.
void ProcessEventsThenSleep();

// Handle every pending event once, without sleeping.
void ProcessPendingEvents();

// Replaces the 100 ms sleep of a wait step, for tests that must not wait real time; an empty
// function puts back the real sleep. The order of sleep and events stays as above.
void SetWaitSleep(std::function<void()> sleep);

}  // namespace zul
