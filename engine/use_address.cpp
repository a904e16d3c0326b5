#include "engine/zul_globals.h"

#include "engine/address_detection.h"
#include "engine/address_texts.h"
#include "engine/main_window.h"
#include "platform/log_markup.h"

namespace zul {

void TZulGlobals::UseAddress(const std::string& address) {
  CurrentAddress = address;
  // The address is the body of the server's reply, which may be any text (a proxy's page).
  LogEvent(address_texts::kAddressFound + EscapeLogText(CurrentAddress) +
           address_texts::kAddressFoundEnd);
  if (MainWindow) MainWindow->SetTrayHint(address_texts::kTrayHintPrefix + CurrentAddress);
  if (AddressDetector) AddressDetector->SetAddressMode(IsLocalAddress(CurrentAddress));
}

}  // namespace zul
