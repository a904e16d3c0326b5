#pragma once

namespace zul {

class TAddressDetector;
class TUpdateDriver;
class TZulMainWindow;

// Points the engine's references to the drivers of this process at one driver's objects for
// the lifetime of this object: MainWindow, ZulGlobals->AddressDetector and
// ZulGlobals->UpdateDriver, each only when given (null leaves that reference alone). On
// destruction each reference that still points at what this object set is cleared, so a driver
// never leaves the engine pointing at freed objects. Create it after the objects it names and
// destroy it before them; the engine (ZulGlobals) must outlive it. Main thread only.
class TDriverRegistration {
 public:
  TDriverRegistration(TZulMainWindow* window, TAddressDetector* detector, TUpdateDriver* updates);
  ~TDriverRegistration();
  TDriverRegistration(const TDriverRegistration&) = delete;
  TDriverRegistration& operator=(const TDriverRegistration&) = delete;

 private:
  TZulMainWindow* window_;
  TAddressDetector* detector_;
  TUpdateDriver* updates_;
};

}  // namespace zul
