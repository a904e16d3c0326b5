/*
 * Turns tray clicks and menu choices into signals and flashes the icon; it shows or hides no
 * window itself. FlashTray puts the image in the timer's Tag and starts the timer. Each tick then
 * compares Tag with FlashShown, the image now on the icon, and switches to the other state, until
 * window_showing_ reports the window on the screen.
 */
#include "desktop/tray_icon.h"

#include "desktop/program_icons.h"
#include "desktop/status_images.h"
#include "desktop/tray_texts.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

#include <optional>

namespace zul {
namespace {

// An optional tells "not overridden" from "overridden with false".
std::optional<bool>& AvailableOverride() {
  static std::optional<bool> value;
  return value;
}

}  // namespace

TTrayIcon::TTrayIcon(std::function<bool()> windowShowing, QObject* parent)
    : QObject(parent),
      icon_(new QSystemTrayIcon(ProgramIcon(), this)),
      flash_timer_(std::make_unique<TTimer>(kFlashIntervalMs, false)),
      window_showing_(std::move(windowShowing)) {
  icon_->setObjectName(QStringLiteral("RxTrayIcon1"));
  // Matches the initial FlashShown, so a tick before any FlashTray call keeps the program's icon.
  flash_timer_->Tag = -1;
  flash_timer_->OnTimer = [this] { FlashTrayTimerTimer(); };
  PopupMenu2 = new QMenu();
  PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
  QAction* show = AddEntry("Show1", tray_texts::kShow);
  // This only marks the entry as the menu's default; the double click is connected separately
  // below.
  PopupMenu2->setDefaultAction(show);
  connect(show, &QAction::triggered, this, &TTrayIcon::Show1Click);
  connect(AddEntry("Hide1", tray_texts::kHide), &QAction::triggered, this, &TTrayIcon::Hide1Click);
  PopupMenu2->addSeparator();
  connect(AddEntry("About1", tray_texts::kAbout), &QAction::triggered, this,
          &TTrayIcon::About1Click);
  PopupMenu2->addSeparator();
  connect(AddEntry("Exit1", tray_texts::kExit), &QAction::triggered, this, &TTrayIcon::Exit1Click);
  icon_->setContextMenu(PopupMenu2);
  connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
    if (why == QSystemTrayIcon::DoubleClick) emit Show1Click();
  });
  // Qt registers the icon with a tray as soon as one appears, also one that comes later.
  icon_->show();
}

// The menu has no parent widget, so it is freed here.
TTrayIcon::~TTrayIcon() {
  delete PopupMenu2;
}

QAction* TTrayIcon::AddEntry(const char* name, const char* caption) {
  QAction* action = PopupMenu2->addAction(QString::fromUtf8(caption));
  action->setObjectName(QString::fromUtf8(name));
  return action;
}

void TTrayIcon::SetHint(const QString& hint) {
  icon_->setToolTip(hint);
}

QString TTrayIcon::Hint() const {
  return icon_->toolTip();
}

bool TTrayIcon::Available() {
  if (AvailableOverride()) return *AvailableOverride();
  return QSystemTrayIcon::isSystemTrayAvailable();
}

void TTrayIcon::SetAvailableForTest(bool available) {
  AvailableOverride() = available;
}

// The icon itself changes at a tick, not here. A call during flashing replaces the image.
void TTrayIcon::FlashTray(int image) {
  flash_timer_->Tag = image;
  flash_timer_->SetEnabled(true);
}

void TTrayIcon::FlashTrayTimerTimer() {
  // Checked before any switch, so flashing ends on the program's icon whichever image was showing.
  if (window_showing_()) {
    flash_timer_->SetEnabled(false);
    ShowProgramIcon();
    return;
  }
  // With Tag 2, the first tick finds -1 and shows image 2, the next finds 2 and goes back to the
  // program's icon. If Tag becomes 3 while 2 shows, the next tick goes straight to 3.
  if (FlashShown == flash_timer_->Tag) {
    ShowProgramIcon();
    return;
  }
  icon_->setIcon(StatusIcon(flash_timer_->Tag));
  FlashShown = flash_timer_->Tag;
}

void TTrayIcon::ShowProgramIcon() {
  icon_->setIcon(ProgramIcon());
  FlashShown = -1;
}

}  // namespace zul
