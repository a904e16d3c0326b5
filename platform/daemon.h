#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace zul {

// The daemon side of the service: notices to the service manager and the stop signals.

// Readiness and stopping notices for systemd ($NOTIFY_SOCKET); nothing when the process was
// not started by it.
void NotifyReady();
void NotifyStopping();

// The stop signals are the ones that ask the process to end, and whose default action would end
// it without its last log line: SIGTERM, SIGINT, SIGHUP and SIGQUIT. Crash signals keep their
// default action.

// Blocks the stop signals in the calling thread. Threads inherit the block, so calling it
// before any other thread exists leaves the stop signals to the stop-signal thread alone. A stop
// signal that arrives before the stop-signal thread exists waits, pending, for that thread.
void BlockStopSignals();

// The stop event: the first stop signal sent to the process is taken on a thread of its own,
// which then calls onStop. Being an ordinary thread, onStop may block and lock, which a
// signal handler may not. The destructor wakes the thread when no signal came (onStop is then
// not called) and waits for it.
class TStopSignalThread {
 public:
  explicit TStopSignalThread(std::function<void()> onStop);
  ~TStopSignalThread();
  TStopSignalThread(const TStopSignalThread&) = delete;
  TStopSignalThread& operator=(const TStopSignalThread&) = delete;

 private:
  void Run();

  std::function<void()> on_stop_;
  std::atomic<bool> ending_{false};
  std::thread thread_;
};

}  // namespace zul
