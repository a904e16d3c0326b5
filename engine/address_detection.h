#pragma once

#include "platform/http_client.h"
#include "platform/timer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace zul {

// What the two drivers of the address detection (the desktop main window and the service) do
// differently at the points where their behaviour is not a plain parameter. One line per hook.
class TAddressDriver {
 public:
  virtual ~TAddressDriver() = default;

  // The wait for a busy IPGrabber gives up: the program is ending, or the service is stopping.
  virtual bool WaitGivesUp() = 0;
  // Watch ticks do nothing: the service holds back while the desktop window exists.
  virtual bool WatchHeldBack() = 0;
  // A check begins: desktop label, tray hint and log line; the service's log line.
  virtual void CheckStarting() = 0;
  // The watch mode was set (desktop: the address label; service: its Internal flag).
  virtual void ShowAddressMode(bool internal) = 0;
  // The internal watcher found the current address gone (desktop: log line, row images).
  virtual void AddressLost() = 0;
  // A check adopted a new address: the desktop fetches the host list or updates every ticked
  // row; the service turns on its update timer.
  virtual void NewAddressAdopted() = 0;
  // The schedule refused the check (desktop: a host-list fetch).
  virtual void CheckRefusedBySchedule() = 0;
  // Every completion ends here (desktop: EnableEditTimer).
  virtual void CheckFinished() = 0;
};

// The address detection shared by both drivers: the IPGrabber client, the three watch timers
// and their handlers. Owned by its driver, which outlives it; the driver also points
// ZulGlobals->AddressDetector at it while it exists, so that UseAddress sets its watch mode.
// Everything runs on the thread of the event loop. The waits inside CheckRemoteAddress run
// other handlers, including this object's own ticks and completions.
class TAddressDetector {
 public:
  struct Traits {
    std::string Agent;  // "Zul v2.1.4" or "Zul Service v2.1.4"
    bool NoCache = true;
    bool RetryTimerOnAtStart = false;
    std::string ErrorText;              // the text before the delay in the failure line
    bool EventsBeforeSleep = false;     // the service's wait: pending events first, then the wait
    bool RereadExternalUpdate = false;  // the service sets the interval before each such check
    bool AdapterForcesUpdate = false;   // desktop: with Adapter set every success is new
  };
  static Traits DesktopTraits();
  static Traits ServiceTraits();

  static constexpr int kIPWatcherMs = 5000;
  static constexpr int kExternalIPWatcherMs = 300000;
  static constexpr int kRetryGrabberMs = 60000;
  static constexpr std::size_t kMinimumReplyBytes = 7;
  // An address, or a proxy's short error page, fits with room to spare; a longer reply is a
  // failed check, so a server cannot flood the log and the memory with what it sends.
  static constexpr std::size_t kMaximumReplyBytes = 4096;

  TAddressDetector(TAddressDriver& driver, Traits traits);
  ~TAddressDetector();

  bool Internal = false;
  std::unique_ptr<THttpClient> IPGrabber;
  std::unique_ptr<TTimer> IPWatcher;
  std::unique_ptr<TTimer> ExternalIPWatcher;
  std::unique_ptr<TTimer> RetryGrabberTimer;

  // The request URL of the public-address page on the update server.
  static std::string AddressRequestURL();

  void CheckRemoteAddress();
  void SetAddressMode(bool internal);
  void IPGrabberRequestDone(THttpClient* sender, THttpRequest kind, uint16_t error);
  void IPWatcherTimer();
  // The kernel reported a changed adapter table: in internal mode the watcher's tick runs now
  // instead of at its next turn.
  void AdaptersChanged();
  void ExternalIPWatcherTimer();
  void RetryGrabberTimerTimer();

 private:
  bool WaitUntilIdle();
  void AddressReceived(const std::string& body);

  TAddressDriver& driver_;
  Traits traits_;
};

}  // namespace zul
