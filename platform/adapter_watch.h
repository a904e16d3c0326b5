#pragma once

#include "platform/timer.h"

#include <QObject>

#include <cstddef>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace zul {

// Whether a buffer of routing messages read from the kernel can change the adapter table: an
// IPv4 address added or removed, an interface added, removed or changed, or a report that
// messages were lost. A message cut short counts as a change, so nothing is missed.
bool RoutingMessagesTouchAdapters(const void* data, std::size_t size);

// Keeps the adapter table current from the kernel's own reports instead of reading it again
// at every use: while it exists, ReadAdapterTable answers from a copy that it refreshes when
// the kernel announces an address or interface change (a netlink route socket on the event
// loop). A burst of messages leads to one refresh, kSettleMs after its first message; OnChange
// runs after a refresh that found the table different. Without the socket (a kernel or sandbox
// that refuses it) the table is read at every use as before. One per process; event-loop
// thread only.
class TAdapterWatch : public QObject {
  Q_OBJECT
 public:
  static constexpr int kSettleMs = 100;

  TAdapterWatch();
  ~TAdapterWatch() override;

  bool Watching() const { return fd_ >= 0; }
  std::function<void()> OnChange;

 private:
  void Readable();
  void Settled();

  int fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  TTimer settle_{kSettleMs, false};
};

}  // namespace zul
