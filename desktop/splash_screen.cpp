/*
 * Runs the start-up dialog from its fixed layout to its closing. The constructor fills the form,
 * places the controls and starts the timer; from then on the timer and the clicks caught by the
 * event filter lead to accept(). Closing passes through done(), which stops the timer and stores
 * the user's choice. ShowSplashScreen looks for that stored choice first and otherwise blocks
 * until the dialog is closed.
 */
#include "desktop/splash_screen.h"

#include "desktop/splash_picture.h"
#include "foundation/constants.h"
#include "foundation/globals.h"
#include "platform/timer.h"
#include "ui_splash_screen.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

namespace zul {
namespace {

constexpr int kCloseAfterMs = 5000;
constexpr const char* kDisplaySplash = "DisplaySplash";

bool IsLeftClick(QEvent* event) {
  // The type is tested first, since the cast is valid only for a mouse event.
  return event->type() == QEvent::MouseButtonRelease &&
         static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
}

}  // namespace

TSplashScreen::TSplashScreen(QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      CloseTimer(std::make_unique<TTimer>(kCloseAfterMs, false)),
      ui_(std::make_unique<Ui::TSplashScreen>()) {
  ui_->setupUi(this);
  ui_->Image1->setPixmap(PaintSplashPicture());
  ui_->Image1->installEventFilter(this);
  ui_->Label2->installEventFilter(this);
  ui_->Label1->setText(ui_->Label1->text() + QString::fromUtf8(kVersionText));
  // Comes after the picture and the version text are set, because the layout is computed from the
  // sizes of both.
  PlaceControls();
  CloseTimer->OnTimer = [this] { accept(); };
  CloseTimer->SetEnabled(true);
}

TSplashScreen::~TSplashScreen() = default;

void TSplashScreen::PlaceControls() {
  const QSize picture = ui_->Image1->pixmap().size();
  ui_->Image1->setGeometry(QRect(QPoint(0, 0), picture));
  setFixedSize(picture);

  QPalette white = palette();
  white.setColor(QPalette::WindowText, Qt::white);
  white.setColor(QPalette::Window, kSplashBandColour);
  for (QWidget* control : {static_cast<QWidget*>(ui_->Label1), static_cast<QWidget*>(ui_->Label2),
                           static_cast<QWidget*>(ui_->CheckBox1)}) {
    control->setPalette(white);
  }
  // Makes the box paint its Window colour, set to the band's blue above, behind itself.
  ui_->CheckBox1->setAutoFillBackground(true);

  QCheckBox* box = ui_->CheckBox1;
  // In a picture 206 high the box starts at 185, inside the band that begins at 178.
  box->move(box->x(), picture.height() - 21);
  ui_->Label1->adjustSize();
  // Right-aligned with 5 pixels to spare; the width is right only after adjustSize().
  ui_->Label1->move(picture.width() - 5 - ui_->Label1->width(), box->y() + 2);
  ui_->Label2->adjustSize();
  // QRect::right() is the last column inside the box, so one more puts the label directly beside
  // it.
  ui_->Label2->move(box->geometry().right() + 1, box->y() + 2);
}

void TSplashScreen::done(int result) {
  // accept() and reject() both end here, so the timer cannot fire into a closed dialog and a
  // ticked box counts however the dialog was closed.
  CloseTimer->SetEnabled(false);
  if (ui_->CheckBox1->isChecked()) Globals->Registry.WriteBool(kDisplaySplash, false);
  QDialog::done(result);
}

bool TSplashScreen::eventFilter(QObject* watched, QEvent* event) {
  if (IsLeftClick(event)) {
    if (watched == ui_->Image1) {
      accept();
      return true;
    }
    if (watched == ui_->Label2) {
      // The label acts as the caption of the check box, so a click on it must switch the box as
      // well.
      ui_->CheckBox1->toggle();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TSplashScreen::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The main window is not on screen yet while the program starts, so the primary monitor's
  // middle stands in for it.
  const QWidget* owner = parentWidget();
  const QRect around = owner && owner->isVisible() ? owner->window()->frameGeometry()
                                                   : QGuiApplication::primaryScreen()->geometry();
  QRect placed = frameGeometry();
  placed.moveCenter(around.center());
  move(placed.topLeft());
}

void ShowSplashScreen(QWidget* parent) {
  if (Globals->Registry.ValueExists(kDisplaySplash)) return;
  TSplashScreen splash(parent);
  splash.exec();
}

}  // namespace zul
