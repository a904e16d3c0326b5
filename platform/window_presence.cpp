#include "platform/window_presence.h"

#include "platform/files.h"

#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <utility>

namespace zul {
namespace {

// What can make a window appear in a folder or vanish from it, or the folder stop counting:
// only folders, never through a symbolic link, as the search's own check wants them.
constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                                IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

}  // namespace

TWindowPresence::TWindowPresence(std::string windowClass, std::string caption, WindowSearch where)
    : class_(std::move(windowClass)), caption_(std::move(caption)), where_(where) {}

TWindowPresence::~TWindowPresence() {
  Unwatch();
}

bool TWindowPresence::Exists() {
  if (!stale_ && covered_ && !found_) return false;
  // Watched before the search, so that a change during the search is reported.
  if (stale_ || !covered_) Rewatch();
  found_ = FindZulWindow(class_, caption_, where_);
  return found_;
}

// A new instance rather than edited watches: the reports of the old ones go with it.
void TWindowPresence::Rewatch() {
  Unwatch();
  stale_ = false;
  covered_ = false;
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) return;
  covered_ = true;
  for (const std::string& folder : WindowSearchFolders(where_)) {
    if (!AddWatch(folder) && !AddWatch(FolderOf(folder))) covered_ = false;
  }
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { Reported(); });
}

bool TWindowPresence::AddWatch(const std::string& folder) {
  return inotify_add_watch(fd_, folder.c_str(), kWatchMask) >= 0;
}

// One report is enough: the next use searches and watches afresh with a new instance, so the
// notifier rests until then and a busy folder wakes the program once at most between two uses.
void TWindowPresence::Reported() {
  stale_ = true;
  notifier_->setEnabled(false);
}

void TWindowPresence::Unwatch() {
  notifier_.reset();
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

}  // namespace zul
