/*
 * Posts a marker call and pumps the event loop until the marker has run or the deadline has
 * passed.
 */
#include "tests/support/queued_events.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>

namespace zul::test {

bool DeliverQueuedEvents() {
  // Destroyed on return, which drops a marker still pending, so it cannot write to the dead flag.
  QObject context;
  bool delivered = false;
  QMetaObject::invokeMethod(
      &context, [&delivered] { delivered = true; }, Qt::QueuedConnection);
  const QDeadlineTimer deadline(10000);
  while (!delivered && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return delivered;
}

}  // namespace zul::test
