#include "engine/address_detection.h"

#include "engine/address_texts.h"
#include "engine/zul_globals.h"
#include "foundation/constants.h"
#include "foundation/globals.h"
#include "platform/event_wait.h"

#include <string>
#include <utility>

namespace zul {

TAddressDetector::Traits TAddressDetector::DesktopTraits() {
  Traits traits;
  traits.Agent = kClientAgent;
  traits.NoCache = true;
  traits.ErrorText = address_texts::kCheckFailedDesktop;
  traits.AdapterForcesUpdate = true;
  return traits;
}

TAddressDetector::Traits TAddressDetector::ServiceTraits() {
  Traits traits;
  traits.Agent = kServiceAgent;
  traits.NoCache = false;
  traits.RetryTimerOnAtStart = true;
  traits.ErrorText = address_texts::kCheckFailedService;
  traits.EventsBeforeSleep = true;
  traits.RereadExternalUpdate = true;
  return traits;
}

TAddressDetector::TAddressDetector(TAddressDriver& driver, Traits traits)
    : IPGrabber(CreateHttpClient()),
      IPWatcher(std::make_unique<TTimer>(kIPWatcherMs, false)),
      ExternalIPWatcher(std::make_unique<TTimer>(kExternalIPWatcherMs, false)),
      RetryGrabberTimer(std::make_unique<TTimer>(kRetryGrabberMs, traits.RetryTimerOnAtStart)),
      driver_(driver),
      traits_(std::move(traits)) {
  IPGrabber->Agent = traits_.Agent;
  IPGrabber->NoCache = traits_.NoCache;
  IPGrabber->SetMaxBodyBytes(kMaximumReplyBytes);
  IPGrabber->OnRequestDone = [this](THttpClient* sender, THttpRequest kind, uint16_t error) {
    IPGrabberRequestDone(sender, kind, error);
  };
  IPWatcher->OnTimer = [this] { IPWatcherTimer(); };
  ExternalIPWatcher->OnTimer = [this] { ExternalIPWatcherTimer(); };
  RetryGrabberTimer->OnTimer = [this] { RetryGrabberTimerTimer(); };
}

TAddressDetector::~TAddressDetector() {
  IPGrabber->Abort();
}

std::string TAddressDetector::AddressRequestURL() {
  return Globals->UpdateServer() + "/ip.php";
}

// --- the check

// Waits for a request of this client that is still running; false when the program is ending
// or the service stopping, which the driver reports after every wait.
bool TAddressDetector::WaitUntilIdle() {
  const auto idleOrGivingUp = [this] { return !IPGrabber->IsBusy() || driver_.WaitGivesUp(); };
  while (IPGrabber->IsBusy()) {
    if (traits_.EventsBeforeSleep) {
      ProcessEventsThenWait(idleOrGivingUp);
    } else {
      WaitForEvents(idleOrGivingUp);
    }
    if (driver_.WaitGivesUp()) return false;
  }
  return true;
}

void TAddressDetector::CheckRemoteAddress() {
  const bool waited = IPGrabber->IsBusy();
  if (!WaitUntilIdle()) return;
  // The check this one waited for failed and armed its retry, whose line named the delay: the
  // next try is that retry's, not an immediate one. (The service's retry timer runs from its
  // creation and so meets the time-out of its first check.)
  if (waited && RetryGrabberTimer->Enabled()) return;
  driver_.CheckStarting();
  IPGrabber->RcvdStream = std::make_unique<std::string>();
  IPGrabber->URL = AddressRequestURL();
  ZulGlobals->PrepareRequest(IPGrabber.get(), true);
}

void TAddressDetector::SetAddressMode(bool internal) {
  Internal = internal;
  IPWatcher->SetEnabled(internal);
  ExternalIPWatcher->SetEnabled(!internal);
  driver_.ShowAddressMode(internal);
}

// --- the completion

void TAddressDetector::IPGrabberRequestDone(THttpClient*, THttpRequest, uint16_t error) {
  // Detached first: whatever the reactions start, this client already counts as free.
  const std::unique_ptr<std::string> body = std::move(IPGrabber->RcvdStream);
  if (error == 0 && body && body->size() >= kMinimumReplyBytes) {
    AddressReceived(*body);
  } else if (error == ERR_SCHEDULE_REFUSED) {
    RetryGrabberTimer->SetInterval(ZulGlobals->DelayToNextHour());
    driver_.CheckRefusedBySchedule();
    RetryGrabberTimer->SetEnabled(true);
  } else {
    const int32_t delay = ZulGlobals->NextRetryDelay();
    RetryGrabberTimer->SetInterval(delay);
    ZulGlobals->LogEvent(traits_.ErrorText + std::to_string(delay / 1000) +
                         address_texts::kRetrySecondsEnd);
    RetryGrabberTimer->SetEnabled(true);
  }
  driver_.CheckFinished();
}

// The body is taken as it came, neither trimmed nor checked: a proxy's error page becomes the
// address, is not an own address, and the next periodic check replaces it.
void TAddressDetector::AddressReceived(const std::string& body) {
  ZulGlobals->ResetRetryDelay();
  RetryGrabberTimer->SetEnabled(false);
  const int32_t adapter = ZulGlobals->Adapter();
  const std::string own = ZulGlobals->LocalAddressAt(adapter);
  const std::string address = own.empty() ? body : own;
  const bool changed =
      body != ZulGlobals->CurrentAddress || (traits_.AdapterForcesUpdate && adapter != -1);
  if (changed) {
    ZulGlobals->UseAddress(address);
    driver_.NewAddressAdopted();
  } else {
    ZulGlobals->UseAddress(std::string(ZulGlobals->CurrentAddress));
  }
}

// --- the timers

void TAddressDetector::IPWatcherTimer() {
  if (driver_.WatchHeldBack()) return;
  if (ZulGlobals->IsLocalAddress(ZulGlobals->CurrentAddress)) return;
  driver_.AddressLost();
  IPWatcher->SetEnabled(false);
  CheckRemoteAddress();
}

void TAddressDetector::AdaptersChanged() {
  if (IPWatcher->Enabled()) IPWatcherTimer();
}

void TAddressDetector::ExternalIPWatcherTimer() {
  if (driver_.WatchHeldBack()) return;
  ExternalIPWatcher->SetEnabled(false);
  if (traits_.RereadExternalUpdate) ExternalIPWatcher->SetInterval(ZulGlobals->ExternalUpdateMs());
  CheckRemoteAddress();
}

void TAddressDetector::RetryGrabberTimerTimer() {
  RetryGrabberTimer->SetEnabled(false);
  CheckRemoteAddress();
}

}  // namespace zul
