#include "desktop/zul_controller.h"

#include "engine/address_texts.h"
#include "engine/status_images.h"
#include "engine/zul_globals.h"

namespace zul {

void TZulController::CheckRemoteAddress() {
  detector_->CheckRemoteAddress();
}

void TZulController::SetAddressLabel(const std::string& text) {
  address_label_ = text;
  emit AddressLabelChanged(QString::fromStdString(text));
}

// --- the desktop's side of the address detection

void TZulController::CheckStarting() {
  SetAddressLabel(address_texts::kLabelChecking);
  SetTrayHint(address_texts::kTrayHintChecking);
  ZulGlobals->LogEvent(address_texts::kCheckingDesktop);
}

void TZulController::ShowAddressMode(bool internal) {
  SetAddressLabel((internal ? address_texts::kLabelInternal : address_texts::kLabelExternal) +
                  ZulGlobals->CurrentAddress);
}

void TZulController::AddressLost() {
  ZulGlobals->LogEvent(address_texts::kAddressChanged);
  SetTickedRowsStatus(kImageUnderWay);
}

// The first address after start (the list still holds only its header rows) brings the host
// list, whose arrival starts the update; later ones update the rows there are.
void TZulController::NewAddressAdopted() {
  if (rows_.OnlyHeaders()) {
    RequestHostList();
  } else {
    TriggerUpdateAll();
  }
}

void TZulController::CheckRefusedBySchedule() {
  RequestHostList();
}

void TZulController::CheckFinished() {
  StartEnableEditTimer();
}

}  // namespace zul
