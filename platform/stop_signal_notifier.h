#pragma once

#include <QObject>

#include <iterator>

#include <signal.h>

class QSocketNotifier;

namespace zul {

// The stop signals of a desktop program (SIGTERM, SIGINT, SIGHUP), turned into a Qt signal on
// the event loop of the thread that created the notifier. The handler only writes one byte to
// a pipe that the loop watches, so nothing runs inside the signal context, and no signal is
// ever blocked: programs that the desktop starts detached inherit the signal mask, and a
// blocked mask would make them deaf to the very signals that end them. Exec resets the handler
// in those programs, and the pipe is closed on exec.
//
// One notifier at a time per process; a second one installs nothing (Installed() is false).
// The destructor gives the signals back the handling they had before. A signal that arrives
// while no loop runs waits in the pipe for the next one.
class TStopSignalNotifier : public QObject {
  Q_OBJECT
 public:
  static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

  explicit TStopSignalNotifier(QObject* parent = nullptr);
  ~TStopSignalNotifier() override;
  TStopSignalNotifier(const TStopSignalNotifier&) = delete;
  TStopSignalNotifier& operator=(const TStopSignalNotifier&) = delete;

  bool Installed() const { return notifier_ != nullptr; }

 signals:
  // Once per turn of the loop that finds signals waiting; the last one that came.
  void StopRequested(int signal);

 private:
  void ReadPipe();

  int read_end_ = -1;
  int write_end_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  struct sigaction previous_[std::size(kSignals)] = {};
};

}  // namespace zul
