#include "service/zul_service.h"

#include <QCoreApplication>
#include <QTimer>

#include <pthread.h>
#include <signal.h>
#include <systemd/sd-daemon.h>

#include <atomic>
#include <memory>
#include <thread>

namespace zul {
namespace {

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

// The stop event: SIGTERM or SIGINT, taken by sigwait on a thread of its own, so the handler
// may do real work (the stop notice is a blocking send) instead of what a signal handler may do.
class StopThread {
 public:
  explicit StopThread(TToviraZulService& service) : service_(service), thread_([this] { Run(); }) {}

  // Wakes the thread when the loop ended for another reason, and waits for it.
  ~StopThread() {
    loop_ended_ = true;
    pthread_kill(thread_.native_handle(), SIGTERM);
    thread_.join();
  }

 private:
  void Run() {
    sigset_t set = StopSignals();
    int signal = 0;
    while (sigwait(&set, &signal) != 0) {
    }
    if (loop_ended_) return;
    service_.ServiceStop();
    sd_notify(0, "STOPPING=1");
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
  }

  TToviraZulService& service_;
  std::atomic<bool> loop_ended_{false};
  std::thread thread_;
};

}  // namespace

void BlockStopSignals() {
  sigset_t set = StopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int RunServiceApplication(int& argc, char** argv) {
  BlockStopSignals();
  std::unique_ptr<QCoreApplication> ownApp;
  if (!QCoreApplication::instance()) ownApp = std::make_unique<QCoreApplication>(argc, argv);

  TToviraZulService service;
  int status = 0;
  {
    StopThread stopThread(service);
    // The start runs inside the loop, so a stop that arrives during the first check is seen.
    QTimer::singleShot(0, &service, [&service] { service.ServiceStart(); });
    status = QCoreApplication::exec();
  }
  return status;
}

}  // namespace zul
