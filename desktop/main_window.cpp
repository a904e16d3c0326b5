#include "desktop/main_window.h"

#include "desktop/desktop_texts.h"
#include "desktop/first_account.h"
#include "desktop/fonts.h"
#include "desktop/log_view.h"
#include "desktop/main_window_texts.h"
#include "desktop/member_hint.h"
#include "desktop/message_box.h"
#include "desktop/options_dialog.h"
#include "desktop/password_dialog.h"
#include "desktop/program_icons.h"
#include "desktop/splash_screen.h"
#include "desktop/splitter_bar.h"
#include "desktop/status_images.h"
#include "desktop/user_dialog.h"
#include "desktop/zul_controller.h"
#include "engine/zul_globals.h"
#include "foundation/constants.h"
#include "foundation/globals.h"
#include "platform/log_markup.h"
#include "platform/paths.h"
#include "platform/window_identity.h"
#include "ui_main_window.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QThread>

#include <cstdio>

namespace zul {
namespace {

constexpr int kStartupDelayMs = 1;

}  // namespace

TZul::TZul(TZulController& controller, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TZul>()), controller_(controller) {
  ui_->setupUi(this);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFont(WindowFont());
  setWindowIcon(ProgramIcon());
  QPalette red = ui_->Label9->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  ui_->Label9->setPalette(red);
  bar_ = ui_->Splitter->Bar();
  bar_->setObjectName(QStringLiteral("RxSplitter1"));
  // A design minimum (75 x 25) would let the row squeeze a wider caption.
  ui_->Button1->setMinimumSize(ui_->Button1->minimumSize().expandedTo(ui_->Button1->sizeHint()));
  Startup = std::make_unique<TTimer>(kStartupDelayMs, false);
  Startup->OnTimer = [this] { StartupTimer(); };
  SetUpList();
  CreateMenus();
  ConnectController();
  CreateTrayIcon();
  ListenForSessionEnd();

  // The creation, in this order.
  FitWidthToFonts();
  ui_->Console->SetSmoothScrolling(ZulGlobals->AllowSmoothScrolling());
  ui_->Console->SetImageProvider(&StatusPixmap);
  MemberHint = new TMemberHint(this);
  LimitSplitter();
  DockPanels();
  CentreOnScreen();
  setWindowTitle(QString::fromUtf8(kMainWindowCaption));
  bar_->Label3->setToolTip(QString::fromUtf8(main_window_texts::kAddressHint));
  ListenOnIdentity();
  ShowSplashScreen(this);
  if (ZulGlobals->IsRetired()) {
    RetireAtStart();
    return;
  }
  if (!AskAccountAtFirstStart()) return;
  SetLabelText(ui_->Label1, QString::fromStdString(Globals->Username()));
  SetLabelText(bar_->Label3, QString());
  Startup->SetEnabled(true);
}

TZul::~TZul() = default;

void TZul::ConnectController() {
  TZulController* c = &controller_;
  connect(c, &TZulController::LineLogged, this,
          [this](const QString& line) { ui_->Console->AddMessage(line.toStdString()); });
  connect(c, &TZulController::EditButtonsChanged, this, [this](bool enabled) {
    ui_->Button1->setEnabled(enabled);
    bar_->Button2->setEnabled(enabled);
  });
  connect(c, &TZulController::AddressLabelChanged, this,
          [this](const QString& text) { SetLabelText(bar_->Label3, text); });
  connect(c, &TZulController::AccountChanged, this,
          [this](const QString& name) { SetLabelText(ui_->Label1, name); });
  connect(c, &TZulController::SmoothScrollingChanged, ui_->Console, &TLogView::SetSmoothScrolling);
  connect(c, &TZulController::RetirementMessageWanted, this, &TZul::ShowRetirementMessage);
  connect(c, &TZulController::ExitWanted, this, &TZul::LogExit1Click);
  connect(c, &TZulController::AccountDialogWanted, this, &TZul::Button1Click);
  connect(c, &TZulController::OptionsDialogWanted, this, [this](int page) {
    Button2Tag = page;
    Button2Click();
  });
}

// Other processes find the window by its class and caption from here on, dialogs of the
// creation included.
void TZul::ListenOnIdentity() {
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

bool TZul::IsListening() const {
  return listener_->IsListening();
}

// --- refusals of the creation

void TZul::ShowRetirementMessage(const QString& text) {
  MessageBox::Show(this, main_window_texts::kRetirementCaption, text.toStdString(),
                   MessageBox::Icon::Warning);
}

void TZul::RetireAtStart() {
  ShowRetirementMessage(QString::fromStdString(controller_.ExpiredText()));
  ZulGlobals->RemoveRetiredService();
  EndApplication();
}

// The first start asks for the account until one is stored, or until the user gives up.
bool TZul::AskAccountAtFirstStart() {
  if (!Globals->Username().empty()) return true;
  controller_.WriteTrayPassword(std::string());
  if (AskFirstAccount(this, [this] { return ended_; })) return true;
  EndApplication();
  return false;
}

// --- start, end and the window messages

void TZul::StartupTimer() {
  RestoreGeometry();
  Startup->SetEnabled(false);
  controller_.Startup();
}

// Ends without the closing handler, so the geometry stays as stored. The dialogs go first: a
// message that arrives while one of them is open runs inside its loop. While the creation still
// runs there is no event loop to end: the caller sees Ended() and never enters the loop.
void TZul::EndApplication() {
  if (AccountDialog) AccountDialog->reject();
  if (PasswordDialog) PasswordDialog->reject();
  if (OptionsDialog) OptionsDialog->reject();
  controller_.Terminate();
  ended_ = true;
  AllowClose = true;
  hide();
  // Not quit(): that closes every window first, and this often runs inside the closing itself.
  // Without a running loop exit() would make every later loop return at once.
  if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
}

void TZul::SaveGeometry() {
  ZulGlobals->SetZulTop(y());
  ZulGlobals->SetZulLeft(x());
  ZulGlobals->SetZulWidth(width());
  ZulGlobals->SetZulHeight(height());
  ZulGlobals->SetZulSplitter(ui_->Panel3->height());
}

void TZul::RestoreGeometry() {
  if (!Globals->Exists(Setting::ZulTop)) return;
  move(ZulGlobals->ZulLeft(), ZulGlobals->ZulTop());
  resize(ZulGlobals->ZulWidth(), ZulGlobals->ZulHeight());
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
    ZulGlobals->LogEvent(texts::kServiceStartedBefore + EscapeLogText(LogDir(TLogOwner::Service)) +
                         texts::kServiceLogFile + texts::kServiceStartedAfter);
  } else if (lParam == 2) {
    ZulGlobals->LogEvent(texts::kServiceStopped);
  }
}

// --- the account

void TZul::Button1Click() {
  if (AccountDialog) {
    AccountDialog->BringToFront();
    return;
  }
  TUser dialog(this);
  dialog.SetUsername(Globals->Username());
  dialog.SetPassword(Globals->Password().Text());
  AccountDialog = &dialog;
  const bool accepted = dialog.exec() == QDialog::Accepted;
  AccountDialog = nullptr;
  if (accepted && !ended_) controller_.ChangeAccount(dialog.Username(), dialog.Password());
}

}  // namespace zul
