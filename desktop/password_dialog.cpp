#include "desktop/password_dialog.h"

#include "desktop/design_size.h"
#include "ui_password_dialog.h"

#include <QScreen>

namespace zul {

TPassword::TPassword(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TPassword>()) {
  ui_->setupUi(this);
  FixAtDesignSize(this);
}

TPassword::~TPassword() = default;

std::string TPassword::Password() const {
  return ui_->Edit1->text().toStdString();
}

void TPassword::BringToFront() {
  raise();
  activateWindow();
}

void TPassword::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The main window is hidden while this asks, so the screen is the only thing to centre on.
  QRect placed = frameGeometry();
  placed.moveCenter(screen()->availableGeometry().center());
  move(placed.topLeft());
  BringToFront();
}

}  // namespace zul
