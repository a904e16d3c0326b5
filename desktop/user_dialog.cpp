/*
 * Collects an account name and password in two line edits and opens two web pages from link
 * labels. Every change of either text runs EditChange, which sets the OK button's state; setText
 * emits textChanged too, so boxes filled through the setters count like typed ones. The links
 * leave the dialog open.
 */
#include "desktop/user_dialog.h"

#include "desktop/design_size.h"
#include "desktop/site_url.h"
#include "desktop/url_launcher.h"
#include "ui_user_dialog.h"

namespace zul {

TUser::TUser(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TUser>()) {
  ui_->setupUi(this);
  connect(ui_->Edit1, &QLineEdit::textChanged, this, &TUser::EditChange);
  connect(ui_->Edit2, &QLineEdit::textChanged, this, &TUser::EditChange);
  connect(ui_->Label4, &TLinkLabel::clicked, this, [] { OpenUrl(SiteUrl("/newUser.php")); });
  connect(ui_->Label6, &TLinkLabel::clicked, this, [] { OpenUrl(SiteUrl("/forgotPw.php")); });
  FixAtDesignSize(this);
}

TUser::~TUser() = default;

std::string TUser::Username() const {
  return ui_->Edit1->text().toStdString();
}

void TUser::SetUsername(const std::string& name) {
  ui_->Edit1->setText(QString::fromStdString(name));
  // A long address shows from its start, not scrolled to its end.
  ui_->Edit1->setCursorPosition(0);
}

std::string TUser::Password() const {
  return ui_->Edit2->text().toStdString();
}

void TUser::SetPassword(const std::string& password) {
  ui_->Edit2->setText(QString::fromStdString(password));
}

void TUser::BringToFront() {
  raise();
  // raise() only changes the stacking order; this asks for the keyboard focus as well.
  activateWindow();
}

void TUser::EditChange() {
  // Nothing is trimmed, so a single space counts as text.
  ui_->Button1->setEnabled(!ui_->Edit1->text().isEmpty() && !ui_->Edit2->text().isEmpty());
}

}  // namespace zul
