#pragma once

#include "engine/update_driver.h"
#include "engine/update_item.h"
#include "platform/http_client.h"
#include "platform/timer.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zul {

class TAddressDetector;
class TDriverRegistration;
class TWindowPresence;

// The background service: the engine's address detection, update cycles, tasks and keep-alive
// without a window. Created and driven on the main thread; ServiceStop is called from the stop
// thread and only sends the stop notice and sets Stopping, which the nested waits of the main
// thread read. The start notice goes out on a thread of its own, so that a desktop window slow
// to answer holds up neither the readiness nor the first check; the stop notice follows it.
class TToviraZulService : public QObject {
  Q_OBJECT
 public:
  TToviraZulService();            // ServiceCreate
  ~TToviraZulService() override;  // ServiceDestroy

  void ServiceStart();  // main thread: notice (not awaited), readiness, first address check
  void ServiceStop();   // stop thread: notice after the start notice, Stopping := true

  std::atomic<bool> Stopping{false};
  bool Internal = false;

  // Sends a notice to the desktop main window of this machine, when one exists.
  void NotifyDesktop(intptr_t wParam, intptr_t lParam);
  bool DesktopWindowExists();  // main thread only

  // --- address detection and keep-alive (service_address.cpp)
  void CheckRemoteAddress();
  void SetAddressMode(bool internal);
  TAddressDetector* Detector() const { return detector_.get(); }
  std::unique_ptr<THttpClient> StayOnlineClient;
  std::unique_ptr<TTimer> StayOnlineTimer;

  // --- update cycles (service_updates.cpp)
  std::vector<std::unique_ptr<TUpdateItem>> Items;
  std::unique_ptr<TTimer> UpdateAllTimer;
  std::string ReadHosts();
  void LoadHosts(const std::string& text);
  TUpdateItem* FindItem(const std::string& name, bool isGroup);
  void ClearItems();
  std::vector<std::string> ReadCheckedNames();
  void ApplyChecked();
  void UpdateAllTimerTimer();

 private:
  void CreateAddressWork();  // service_address.cpp
  void CreateUpdateWork();   // service_updates.cpp
  void AwaitStartNotice();

  std::mutex notice_mutex_;
  std::thread start_notice_;
  bool stop_noticed_ = false;  // under notice_mutex_; no start notice after the stop notice

  std::unique_ptr<TWindowPresence> desktop_window_;
  std::unique_ptr<TAddressDetector> detector_;
  std::unique_ptr<TUpdateDriver> update_driver_;
  // The engine's references to the two above; last, so that it goes first.
  std::unique_ptr<TDriverRegistration> registration_;
};

// The service mode of the program: creates the service object, takes the stop signals
// (BlockStopSignals) on a thread of their own as the stop event, and runs the event loop until
// the service stops. Returns the exit status. It blocks the stop signals itself; the program's
// main blocks them first of all, before any thread exists.
int RunServiceApplication(int& argc, char** argv);

}  // namespace zul
