#include "desktop/main_window.h"

#include "desktop/about_box.h"
#include "desktop/message_box.h"
#include "desktop/password_dialog.h"
#include "desktop/tray_icon.h"
#include "desktop/user_dialog.h"
#include "desktop/zul_controller.h"
#include "foundation/constants.h"
#include "foundation/globals.h"

#include <QCloseEvent>
#include <QEvent>
#include <QMetaObject>

namespace zul {
namespace {

// Six blanks end the message, as the box has always shown it.
constexpr const char* kWrongTrayPassword = "密碼不正確, 請再重新輸入一次.      ";

}  // namespace

void TZul::CreateTrayIcon() {
  TrayIcon = new TTrayIcon([this] { return isVisible() && !isMinimized(); }, this);
  TrayIcon->SetHint(QString::fromUtf8(kMainWindowCaption));
  connect(&controller_, &TZulController::TrayHintChanged, TrayIcon, &TTrayIcon::SetHint);
  connect(&controller_, &TZulController::FlashTray, TrayIcon, &TTrayIcon::FlashTray);
  connect(TrayIcon, &TTrayIcon::Show1Click, this, &TZul::Show1Click);
  connect(TrayIcon, &TTrayIcon::Hide1Click, this, &TZul::Hide1Click);
  connect(TrayIcon, &TTrayIcon::About1Click, this, &TZul::About1Click);
  connect(TrayIcon, &TTrayIcon::Exit1Click, this, &TZul::LogExit1Click);
}

void TZul::ShowAtStart() {
  if (controller_.StartsHidden()) {
    MinimizeApplication();
  } else {
    show();
  }
}

void TZul::MinimizeApplication() {
  SetHidden(true);
}

void TZul::RestoreApplication() {
  SetHidden(false);
}

// A hidden program lives in the tray only: no window and no taskbar entry. Without a tray the
// window stays minimised in the taskbar, the one way back it has.
void TZul::SetHidden(bool hidden) {
  Globals->WriteBool(Setting::Hidden, hidden);
  if (hidden) {
    if (TTrayIcon::Available()) {
      hide();
    } else if (!isMinimized()) {
      showMinimized();
    }
    return;
  }
  showNormal();
  BringForward();
}

void TZul::BringForward() {
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
}

// The window system's minimise button and the taskbar's restore come here.
void TZul::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || ended_) return;
  const bool wasMinimized =
      static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized;
  if (isMinimized() && !wasMinimized) {
    // Hiding inside the state change would fight the window system's own handling of it.
    QMetaObject::invokeMethod(
        this, [this] { MinimizeApplication(); }, Qt::QueuedConnection);
  } else if (!isMinimized() && wasMinimized && isVisible()) {
    Globals->WriteBool(Setting::Hidden, false);
  }
}

void TZul::Show1Click() {
  if (AccountDialog) {
    AccountDialog->BringToFront();
    return;
  }
  if (PasswordDialog) {
    PasswordDialog->BringToFront();
    return;
  }
  if (!controller_.StartsHidden()) {
    BringForward();
    return;
  }
  const std::string password = controller_.ReadTrayPassword();
  if (password.empty()) {
    RestoreApplication();
    return;
  }
  AskTrayPassword(password);
}

void TZul::AskTrayPassword(const std::string& password) {
  TPassword dialog;
  PasswordDialog = &dialog;
  const bool accepted = dialog.exec() == QDialog::Accepted;
  PasswordDialog = nullptr;
  if (!accepted || ended_) return;
  if (dialog.Password() == password) {
    RestoreApplication();
    return;
  }
  MessageBox::Show(nullptr, kApplicationTitle, kWrongTrayPassword, MessageBox::Icon::Error);
}

void TZul::Hide1Click() {
  close();
}

void TZul::About1Click() {
  TAbout about(this);
  about.exec();
}

void TZul::LogExit1Click() {
  AllowClose = true;
  close();
}

void TZul::closeEvent(QCloseEvent* event) {
  SaveGeometry();
  if (!AllowClose) {
    event->ignore();
    MinimizeApplication();
    return;
  }
  event->accept();
  EndApplication();
}

}  // namespace zul
