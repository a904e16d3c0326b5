#include "desktop/main_window.h"

#include "desktop/desktop_texts.h"
#include "engine/zul_globals.h"
#include "foundation/constants.h"
#include "platform/log_markup.h"
#include "platform/paths.h"
#include "platform/window_identity.h"

#include <QCoreApplication>
#include <QPlainTextEdit>

#include <cstdio>

namespace zul {
namespace {
constexpr int kUpdateAllDelayMs = 1;
// The scheduling flag an update round honours unless the user started it.
constexpr int kScheduleApplies = 1;
}  // namespace

TZul::TZul(QWidget* parent) : QMainWindow(parent) {
  setObjectName(kMainWindowClass);
  setWindowTitle(QString::fromUtf8(kMainWindowCaption));
  Console = new QPlainTextEdit(this);
  Console->setObjectName("Console");
  Console->setReadOnly(true);
  setCentralWidget(Console);

  UpdateAll = std::make_unique<TTimer>(kUpdateAllDelayMs, false);
  UpdateAll->Tag = kScheduleApplies;
  UpdateAll->OnTimer = [this] { UpdateAllTimer(); };

  MainWindow = this;
  listener_ = new TWindowListener(
      kMainWindowClass, kMainWindowCaption,
      [this](uint32_t message, intptr_t wParam, intptr_t lParam) {
        return HandleMessage(message, wParam, lParam);
      },
      this);
  std::string error;
  // Without the identity the program still works; only other processes cannot reach it.
  if (!listener_->Listen(error)) std::fprintf(stderr, "zul: %s\n", error.c_str());
}

TZul::~TZul() {
  if (MainWindow == this) MainWindow = nullptr;
}

bool TZul::IsListening() const {
  return listener_->IsListening();
}

intptr_t TZul::HandleMessage(uint32_t message, intptr_t wParam, intptr_t lParam) {
  switch (message) {
    case WM_ZUL_SERVICE_NOTICE:
      ServiceNotice(wParam, lParam);
      return 1;
    case WM_ZUL_CLOSE:
      EndApplication();
      return 1;
    case WM_ZUL_UPDATE_NOW:
      TriggerUpdateAll();
      return 1;
    default:
      return 0;
  }
}

void TZul::ServiceNotice(intptr_t wParam, intptr_t lParam) {
  if (wParam != 1 || !ZulGlobals) return;
  if (lParam == 1) {
    ZulGlobals->LogEvent(texts::kServiceStartedBefore + EscapeLogText(ProgramHome()) +
                         texts::kServiceLogFile + texts::kServiceStartedAfter);
  } else if (lParam == 2) {
    ZulGlobals->LogEvent(texts::kServiceStopped);
  }
}

void TZul::TriggerUpdateAll() {
  UpdateAll->SetEnabled(true);
}

void TZul::UpdateAllTimer() {
  UpdateAll->SetEnabled(false);
  // The host list is not part of this window yet, so there are no ticked rows to send.
  UpdateAll->Tag = kScheduleApplies;
}

void TZul::ConsoleAdd(const std::string& text) {
  Console->appendPlainText(QString::fromStdString(text));
}

void TZul::SetTrayHint(const std::string& hint) {
  setToolTip(QString::fromStdString(hint));
}

void TZul::ExitApplication() {
  EndApplication();
}

void TZul::EndApplication() {
  terminating_ = true;
  QCoreApplication::quit();
}

}  // namespace zul
