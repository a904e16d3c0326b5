/*
 * Runs one account dialog in a loop that ends by itself only when the global user name is filled.
 */
#include "desktop/first_account.h"

#include "desktop/dialog_texts.h"
#include "desktop/message_box.h"
#include "desktop/user_dialog.h"
#include "foundation/globals.h"

namespace zul {

bool AskFirstAccount(QWidget* parent, const std::function<bool()>& ending) {
  const auto ended = [&ending] { return ending && ending(); };
  TUser dialog(parent);
  while (Globals->Username().empty()) {
    dialog.SetUsername("");
    dialog.SetPassword("");
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Checked before the answer is used, so an account accepted while the program is ending is not
    // stored.
    if (ended()) return false;
    if (accepted) {
      Globals->SetUsername(dialog.Username());
      Globals->SetPassword(dialog.Password());
      continue;
    }
    const int answer = MessageBox::Show(
        parent, texts::kFirstAccountCaption, texts::kFirstAccountCancelQuestion,
        MessageBox::Icon::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // Any answer but Yes goes round again with emptied boxes.
    if (ended() || answer == QMessageBox::Yes) return false;
  }
  return true;
}

}  // namespace zul
