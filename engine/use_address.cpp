#include "engine/zul_globals.h"

#include "engine/address_detection.h"
#include "engine/address_texts.h"
#include "engine/main_window.h"

namespace zul {

void TZulGlobals::UseAddress(const std::string& address) {
  CurrentAddress = address;
  LogEvent(address_texts::kAddressFound + CurrentAddress + address_texts::kAddressFoundEnd);
  if (MainWindow) MainWindow->SetTrayHint(address_texts::kTrayHintPrefix + CurrentAddress);
  if (AddressDetector) AddressDetector->SetAddressMode(IsLocalAddress(CurrentAddress));
}

}  // namespace zul
