/*
 * Puts one driver's objects into the engine's global references on construction and withdraws them
 * on destruction; MainWindow is handled even while ZulGlobals is null.
 */
#include "engine/driver_registration.h"

#include "engine/main_window.h"
#include "engine/zul_globals.h"

namespace zul {

TDriverRegistration::TDriverRegistration(TZulMainWindow* window, TAddressDetector* detector,
                                         TUpdateDriver* updates)
    : window_(window), detector_(detector), updates_(updates) {
  if (window_) MainWindow = window_;
  if (!ZulGlobals) return;
  if (detector_) ZulGlobals->AddressDetector = detector_;
  if (updates_) ZulGlobals->UpdateDriver = updates_;
}

TDriverRegistration::~TDriverRegistration() {
  // A later registration may have replaced the pointer; its object then stays in place.
  if (window_ && MainWindow == window_) MainWindow = nullptr;
  if (!ZulGlobals) return;
  if (detector_ && ZulGlobals->AddressDetector == detector_) ZulGlobals->AddressDetector = nullptr;
  if (updates_ && ZulGlobals->UpdateDriver == updates_) ZulGlobals->UpdateDriver = nullptr;
}

}  // namespace zul
