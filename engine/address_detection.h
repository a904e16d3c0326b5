#pragma once

#include "platform/http_client.h"
#include "platform/timer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zul {

// What the two drivers of the address detection (the desktop main window and the service) do
// differently. The detector calls these hooks at the points where their behaviour differs.
class TAddressDriver {
 public:
  virtual ~TAddressDriver() = default;

  virtual bool IsService() const = 0;
  virtual bool WaitGivesUp() = 0;    // the program is ending / the service is stopping
  virtual bool WatchHeldBack() = 0;  // the service holds back while the desktop window exists
  virtual void CheckStarting() = 0;  // labels, tray hint and the log line of a new check
  virtual void ShowAddressMode(bool internal) = 0;  // desktop: the address label
  // A successful check: b is the reply body, address the one to adopt.
  virtual void AddressFound(const std::string& body, const std::string& address) = 0;
  virtual void CheckRefusedBySchedule() = 0;  // desktop: starts a host-list fetch
  virtual void CheckFinished() = 0;           // desktop: EnableEditTimer
};

// The address detection shared by both drivers: the IPGrabber client, the three watch timers
// and their handlers. Owned by its driver; everything runs on the thread of the event loop.
class TAddressDetector {
 public:
  struct Traits {
    std::string Agent;           // "Zul v2.1.4" or "Zul Service v2.1.4"
    bool NoCache = true;
    bool RetryTimerOnAtStart = false;
    std::string ErrorText;       // the text before the delay in the failure line
  };

  TAddressDetector(TAddressDriver& driver, Traits traits);
  ~TAddressDetector();

  bool Internal = false;
  std::unique_ptr<THttpClient> IPGrabber;
  std::unique_ptr<TTimer> IPWatcher;
  std::unique_ptr<TTimer> ExternalIPWatcher;
  std::unique_ptr<TTimer> RetryGrabberTimer;

  void CheckRemoteAddress();
  void SetAddressMode(bool internal);
  void IPGrabberRequestDone(THttpClient* sender, THttpRequest kind, uint16_t error);
  void IPWatcherTimer();
  void ExternalIPWatcherTimer();
  void RetryGrabberTimerTimer();

 private:
  TAddressDriver& driver_;
  Traits traits_;
};

}  // namespace zul
