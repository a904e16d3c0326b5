#pragma once

#include "platform/window_identity.h"

#include <QObject>

#include <memory>
#include <string>

class QSocketNotifier;

namespace zul {

// FindZulWindow for one window, asked often (the service's address watch), that does not search
// again while nothing can have changed. An inotify watch on every folder the search looks in,
// or on the folder it would be made in while it is missing, reports entries created, deleted or
// moved there and changes of the folder's owner or rights; until such a report, "no window"
// stands without a single system call. A window that was found is looked for again at every
// use, because one that ends without removing its socket leaves nothing for the watch to see.
// Without inotify, or with a folder that cannot be watched, every use searches. Event-loop
// thread only.
class TWindowPresence : public QObject {
  Q_OBJECT
 public:
  TWindowPresence(std::string windowClass, std::string caption, WindowSearch where);
  ~TWindowPresence() override;

  bool Exists();

 private:
  void Rewatch();
  bool AddWatch(const std::string& folder);
  void Reported();
  void Unwatch();

  std::string class_;
  std::string caption_;
  WindowSearch where_;
  int fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  bool stale_ = true;     // a watched folder changed since the last search
  bool covered_ = false;  // every folder of the last search was watched
  bool found_ = false;
};

}  // namespace zul
