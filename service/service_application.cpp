#include "service/zul_service.h"

#include "platform/daemon.h"

#include <QCoreApplication>
#include <QTimer>

#include <memory>

namespace zul {

int RunServiceApplication(int& argc, char** argv) {
  BlockStopSignals();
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
