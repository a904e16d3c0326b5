#pragma once

#include "platform/timer.h"

#include <QMainWindow>

#include <cstdint>
#include <memory>

class QPlainTextEdit;

namespace zul {

class TWindowListener;
class TZulController;

// The desktop main window: draws what the controller reports and hands it the user's and the
// other processes' requests. It answers the program's window messages on the window identity
// (class TZul and its caption), which is how the service, a second copy and the uninstaller
// find it. The controller outlives it. Lives on the GUI thread.
class TZul : public QMainWindow {
  Q_OBJECT
 public:
  explicit TZul(TZulController& controller, QWidget* parent = nullptr);
  ~TZul() override;

  // The window messages; the result goes back to the sender.
  intptr_t HandleMessage(uint32_t message, intptr_t wParam, intptr_t lParam);

  std::unique_ptr<TTimer> Startup;  // one-shot, once the event loop runs
  void StartupTimer();
  bool IsListening() const;

 private:
  void ServiceNotice(intptr_t wParam, intptr_t lParam);
  void EndApplication();
  void ConnectController();

  TZulController& controller_;
  QPlainTextEdit* Console = nullptr;
  TWindowListener* listener_ = nullptr;
};

}  // namespace zul
