#pragma once

class QWidget;

namespace zul {

// The first start's account prompt: shows the account dialog with empty boxes again and again
// until OK has stored a user name and password (SetUsername, SetPassword). Cancel asks whether
// to give up; true once an account is stored (at once when one is already), false when the
// user confirmed ending the program.
bool AskFirstAccount(QWidget* parent);

}  // namespace zul
