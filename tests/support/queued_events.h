#pragma once

namespace zul::test {

// Runs the event loop until every call and event queued on this thread before it has been
// delivered: a marker queued now comes after all of them. This is the moment to check that a
// queued completion or signal did not come, without waiting a fixed time. False when the marker
// was not delivered within ten seconds.
bool DeliverQueuedEvents();

}  // namespace zul::test
