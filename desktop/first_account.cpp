#include "desktop/first_account.h"

#include "desktop/dialog_texts.h"
#include "desktop/message_box.h"
#include "desktop/user_dialog.h"
#include "foundation/globals.h"

namespace zul {

bool AskFirstAccount(QWidget* parent) {
  TUser dialog(parent);
  while (Globals->Username().empty()) {
    dialog.SetUsername("");
    dialog.SetPassword("");
    if (dialog.exec() == QDialog::Accepted) {
      Globals->SetUsername(dialog.Username());
      Globals->SetPassword(dialog.Password());
    } else if (MessageBox::Show(parent, texts::kFirstAccountCaption,
                                texts::kFirstAccountCancelQuestion, MessageBox::Icon::Question,
                                QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No) == QMessageBox::Yes) {
      return false;
    }
  }
  return true;
}

}  // namespace zul
