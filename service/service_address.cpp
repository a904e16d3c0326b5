/*
 * Joins the address detector to the service object. The driver answers the detector's questions
 * from the service's state and carries its results back, while the service's own calls go straight
 * to the detector. CreateAddressWork has to run before CheckRemoteAddress or SetAddressMode, which
 * use the detector without a test.
 */
#include "service/zul_service.h"

#include "engine/address_detection.h"
#include "engine/address_texts.h"
#include "engine/keep_alive.h"
#include "engine/zul_globals.h"

namespace zul {

namespace {

// The service's side of the address detection. A child of the service object, so that it is
// freed only after the detector, which refers to it.
class TServiceAddressDriver : public QObject, public TAddressDriver {
 public:
  explicit TServiceAddressDriver(TToviraZulService& service)
      : QObject(&service), service_(service) {}

  bool WaitGivesUp() override { return service_.Stopping; }
  bool WatchHeldBack() override { return service_.DesktopWindowExists(); }
  void CheckStarting() override { ZulGlobals->LogEvent(address_texts::kCheckingService); }
  void ShowAddressMode(bool internal) override { service_.Internal = internal; }
  void AddressLost() override {}
  void NewAddressAdopted() override {
    // Arming the timer is what starts an update cycle for the new address. CreateUpdateWork makes
    // the timer only after the detector exists, hence the test for null.
    if (service_.UpdateAllTimer) service_.UpdateAllTimer->SetEnabled(true);
  }
  void CheckRefusedBySchedule() override {}
  void CheckFinished() override {}

 private:
  TToviraZulService& service_;
};

}  // namespace

void TToviraZulService::CreateAddressWork() {
  auto* driver = new TServiceAddressDriver(*this);
  detector_ = std::make_unique<TAddressDetector>(*driver, TAddressDetector::ServiceTraits());
  // With retired globals the watcher's interval is left as the detector set it up.
  if (!ZulGlobals->IsRetired()) {
    detector_->ExternalIPWatcher->SetInterval(ZulGlobals->ExternalUpdateMs());
  }

  StayOnlineClient = CreateHttpClient();
  StayOnlineTimer = std::make_unique<TTimer>();
  SetUpKeepAlive(*StayOnlineClient, *StayOnlineTimer, TKeepAliveGate::SettingAskedEachTick);
}

void TToviraZulService::CheckRemoteAddress() {
  detector_->CheckRemoteAddress();
}

void TToviraZulService::SetAddressMode(bool internal) {
  detector_->SetAddressMode(internal);
}

}  // namespace zul
