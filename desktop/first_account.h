#pragma once

#include <functional>

class QWidget;

namespace zul {

// The first start's account prompt: shows the account dialog with empty boxes again and again
// until OK has stored a user name and password (SetUsername, SetPassword). Cancel asks whether
// to give up; true once an account is stored (at once when one is already), false when the
// user confirmed ending the program. It also gives up, false, as soon as `ending` says the
// program is ending (a stop signal or the close message ends the loop of the open box).
bool AskFirstAccount(QWidget* parent, const std::function<bool()>& ending = {});

}  // namespace zul
