#pragma once

#include <functional>

namespace zul {

// The nested waits of the program: the caller lets the event loop run handlers until what it
// waits for has happened (done() holds) or a step of 100 ms is over, whichever comes first.
// The thread never sleeps outside the event loop, so a window stays responsive throughout.
// Any handler may run inside a wait, so callers re-check their own state (terminating,
// stopping, freed items) after every call; done() is asked again after each pass of the loop.

// Desktop style: runs the event loop until done() or the end of the step.
void WaitForEvents(const std::function<bool()>& done);

// Service style: handles pending events once, then waits as above.
void ProcessEventsThenWait(const std::function<bool()>& done);

// Handle every pending event once, without waiting.
void ProcessPendingEvents();

// Replaces the event-loop run of a wait step by step() followed by one pass over the pending
// events, for tests that must not wait real time; an empty function puts back the real run.
void SetWaitSleep(std::function<void()> step);

}  // namespace zul
