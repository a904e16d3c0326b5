#include "desktop/main_window.h"

#include "platform/stop_signal_notifier.h"

#include <QApplication>
#include <QEvent>
#include <QSessionManager>

namespace zul {
namespace {

// The window system's request to end the application (the session manager's "die"), taken
// before the application closes its windows: a closing that the main window refuses would
// keep the program running, and a hidden main window would not even be asked.
class TQuitFilter : public QObject {
 public:
  explicit TQuitFilter(TZul& window) : QObject(&window), window_(window) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != qApp || event->type() != QEvent::Quit) return false;
    window_.EndSession();
    return true;
  }

 private:
  TZul& window_;
};

}  // namespace

// The end of the user's session and the stop signals end the program the way the tray's Exit
// entry does: the place of the window is saved, the log gets its last line, the status is 0.
// The program lives in the tray, so a dialog that closes while the window is hidden must not
// end it as the last window.
void TZul::ListenForSessionEnd() {
  QApplication::setQuitOnLastWindowClosed(false);
  auto* stopSignals = new TStopSignalNotifier(this);
  connect(stopSignals, &TStopSignalNotifier::StopRequested, this, &TZul::EndSession);
  connect(qApp, &QGuiApplication::commitDataRequest, this,
          [this](QSessionManager&) { WMQueryEndSession(); });
  qApp->installEventFilter(new TQuitFilter(*this));
}

// The session manager asks first whether the program may end: it may, and a closing that
// follows ends it instead of hiding it.
void TZul::WMQueryEndSession() {
  AllowClose = true;
}

void TZul::EndSession() {
  if (!ended_) LogExit1Click();
}

}  // namespace zul
