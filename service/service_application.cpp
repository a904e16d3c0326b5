#include "service/zul_service.h"

#include "platform/daemon.h"
#include "platform/detached_process.h"

#include <QCoreApplication>
#include <QTimer>

#include <memory>

namespace zul {

namespace {

// The tasks write files that other programs read; the service's own mask (027, from its unit)
// is not theirs.
constexpr unsigned kTaskUmask = 022;

}  // namespace

int RunServiceApplication(int& argc, char** argv) {
  BlockStopSignals();
  SetDetachedProcessUmask(kTaskUmask);
  std::unique_ptr<QCoreApplication> ownApp;
  if (!QCoreApplication::instance()) ownApp = std::make_unique<QCoreApplication>(argc, argv);

  TToviraZulService service;
  int status = 0;
  {
    TStopSignalThread stopThread([&service] {
      service.ServiceStop();
      NotifyStopping();
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    // The start runs inside the loop, so a stop that arrives during the first check is seen.
    QTimer::singleShot(0, &service, [&service] { service.ServiceStart(); });
    status = QCoreApplication::exec();
  }
  return status;
}

}  // namespace zul
