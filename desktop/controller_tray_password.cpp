#include "desktop/zul_controller.h"

#include "foundation/globals.h"

namespace zul {

// A missing tray password marks a fresh or reset installation: the account that was stored
// with it goes as well, so that nobody gets at it by deleting the one value.
std::string TZulController::ReadTrayPassword() {
  if (Globals->Exists(Setting::TrayPassword)) {
    const std::string stored = Globals->TrayPassword();
    return stored.substr(0, stored.find('\0'));
  }
  WriteTrayPassword(std::string());
  Globals->SetUsername(std::string());
  Globals->SetPassword(std::string());
  LoadHosts(std::string());
  return std::string();
}

// The empty password is stored as one zero byte, so that a stored value always exists.
void TZulController::WriteTrayPassword(const std::string& text) {
  Globals->SetTrayPassword(text.empty() ? std::string(1, '\0') : text);
}

bool TZulController::StartsHidden() {
  if (!Globals->Exists(Setting::Hidden)) Globals->WriteBool(Setting::Hidden, false);
  return Globals->ReadBool(Setting::Hidden) || !ReadTrayPassword().empty();
}

}  // namespace zul
