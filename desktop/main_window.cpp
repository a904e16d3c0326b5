#include "desktop/main_window.h"

#include "desktop/desktop_texts.h"
#include "desktop/message_box.h"
#include "desktop/zul_controller.h"
#include "engine/zul_globals.h"
#include "foundation/constants.h"
#include "foundation/globals.h"
#include "platform/log_markup.h"
#include "platform/paths.h"
#include "platform/window_identity.h"

#include <QCoreApplication>
#include <QPlainTextEdit>

#include <cstdio>

namespace zul {
namespace {
constexpr int kStartupDelayMs = 1;
constexpr const char* kRetirementCaption = "Tovira Zul ";
}  // namespace

TZul::TZul(TZulController& controller, QWidget* parent)
    : QMainWindow(parent), controller_(controller) {
  setObjectName(kMainWindowClass);
  setWindowTitle(QString::fromUtf8(kMainWindowCaption));
  Console = new QPlainTextEdit(this);
  Console->setObjectName("Console");
  Console->setReadOnly(true);
  setCentralWidget(Console);
  ConnectController();

  listener_ = new TWindowListener(
      kMainWindowClass, kMainWindowCaption,
      [this](uint32_t message, intptr_t wParam, intptr_t lParam) {
        return HandleMessage(message, wParam, lParam);
      },
      this);
  std::string error;
  // Without the identity the program still works; only other processes cannot reach it.
  if (!listener_->Listen(error)) std::fprintf(stderr, "zul: %s\n", error.c_str());

  Startup = std::make_unique<TTimer>(kStartupDelayMs, true);
  Startup->OnTimer = [this] { StartupTimer(); };
}

TZul::~TZul() = default;

void TZul::ConnectController() {
  connect(&controller_, &TZulController::LineLogged, Console, &QPlainTextEdit::appendPlainText);
  connect(&controller_, &TZulController::TrayHintChanged, this, &QWidget::setToolTip);
  connect(
      &controller_, &TZulController::RetirementMessageWanted, this, [this](const QString& text) {
        MessageBox::Show(this, kRetirementCaption, text.toStdString(), MessageBox::Icon::Warning);
      });
  connect(&controller_, &TZulController::ExitWanted, this, [] { QCoreApplication::quit(); });
}

// Without an account there is nothing to ask the server; the first start asks for one before
// the address check.
void TZul::StartupTimer() {
  Startup->SetEnabled(false);
  if (!Globals->Username().empty()) controller_.Startup();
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
      controller_.TriggerUpdateAll();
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

void TZul::EndApplication() {
  controller_.Terminate();
  QCoreApplication::quit();
}

}  // namespace zul
