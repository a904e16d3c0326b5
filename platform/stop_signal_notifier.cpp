#include "platform/stop_signal_notifier.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace zul {
namespace {

// The handler's only state; -1 while no notifier is installed.
volatile sig_atomic_t g_write_end = -1;

void OnStopSignal(int signal) {
  const int saved = errno;
  const int fd = g_write_end;
  if (fd >= 0) {
    const unsigned char byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a wake-up, so a lost byte loses nothing.
    [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
  }
  errno = saved;
}

}  // namespace

TStopSignalNotifier::TStopSignalNotifier(QObject* parent) : QObject(parent) {
  int fds[2];
  if (g_write_end >= 0 || pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  read_end_ = fds[0];
  write_end_ = fds[1];
  g_write_end = write_end_;
  notifier_ = new QSocketNotifier(read_end_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TStopSignalNotifier::ReadPipe);

  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Restarted calls: the rest of the program never sees EINTR because of a stop request.
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &previous_[i]);
}

TStopSignalNotifier::~TStopSignalNotifier() {
  if (!notifier_) return;
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &previous_[i], nullptr);
  g_write_end = -1;
  delete notifier_;
  close(write_end_);
  close(read_end_);
}

void TStopSignalNotifier::ReadPipe() {
  unsigned char bytes[64];
  int last = 0;
  ssize_t got = 0;
  while ((got = read(read_end_, bytes, sizeof bytes)) > 0 || (got < 0 && errno == EINTR)) {
    if (got > 0) last = bytes[got - 1];
  }
  if (last != 0) emit StopRequested(last);
}

}  // namespace zul
