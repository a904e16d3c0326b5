#pragma once

#include "desktop/host_list_model.h"
#include "desktop/options_choice.h"
#include "engine/address_detection.h"
#include "engine/main_window.h"
#include "engine/update_driver.h"
#include "platform/http_client.h"
#include "platform/timer.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zul {

class TDriverRegistration;

// The desktop program without its widgets: the driver of the engine in desktop mode. It owns
// the host rows (HostList), the desktop's HTTP clients (IPGrabber inside the detector,
// HostLookup, StayOnlineClient) and its timers, and it is what the engine reaches as the main
// window, the address driver and the update driver while it exists. Widgets take it by
// reference, call its operations for the user's input and draw what its signals and the
// model tell them; none of its operations needs a widget. Main thread only. The nested waits
// of its requests let every other handler run, including those that rebuild the rows.
class TZulController : public QObject,
                       private TZulMainWindow,
                       private TAddressDriver,
                       private TUpdateDriver {
  Q_OBJECT
 public:
  // firstArgument is the program's own first argument as main() got it: "-once" (lower-cased,
  // blanks around it ignored) ends the program after the first answered update cycle.
  explicit TZulController(const std::string& firstArgument = std::string(),
                          QObject* parent = nullptr);
  ~TZulController() override;

  // --- components
  THostListModel& HostList() { return rows_; }  // ListView1
  TAddressDetector& Detector() { return *detector_; }
  std::unique_ptr<THttpClient> HostLookup;  // Tag: schedule flag of the next host-list request
  std::unique_ptr<THttpClient> StayOnlineClient;
  std::unique_ptr<TTimer> UpdateAll;  // one-shot; Tag: schedule flag of the next cycle
  std::unique_ptr<TTimer> EnableEditTimer;
  std::unique_ptr<TTimer> RetryHostLookupTimer;  // Tag: schedule flag of the retry
  std::unique_ptr<TTimer> RetryUpdateTimer;      // Tag: schedule flag of the retry
  std::unique_ptr<TTimer> StayOnlineTimer;

  // --- state
  bool Terminating() const { return terminating_; }
  bool Internal() const { return detector_->Internal; }
  const std::string& AddressLabel() const { return address_label_; }  // Label3
  bool EditButtonsEnabled() const { return edit_buttons_enabled_; }   // Button1, Button2

  // --- start and end (zul_controller.cpp, controller_address.cpp)
  void Startup();  // StartupTimer's last step: the first address check
  void CheckRemoteAddress();
  void ApplyStayOnline();  // StayOnlineTimer runs exactly while StayOnline is set
  // The application is ending: nested waits give up and ticks no longer write Checked.
  void Terminate();
  std::string ExpiredText() const;  // the version-retired message

  // --- host list (controller_host_list.cpp, controller_rows.cpp)
  void RequestHostList();
  void RefreshHostList1Click();
  void RetryHostLookupTimerTimer();
  void HostLookupRequestDone(THttpClient* sender, THttpRequest kind, uint16_t error);
  void ResetHostList();
  void LoadHosts(const std::string& text);
  std::string ReadHosts();
  TUpdateItem* FindItem(const std::string& name, bool isGroup);
  std::vector<std::string> ReadCheckedNames();
  void ApplyChecked();
  void ListView1Change(int row);  // runs on every tick change of the model
  void CheckAllItems1Click();
  void UncheckAllItems1Click();
  // The row shows image when it is ticked, image 1 when it is not; THostListModel::kAllRows:
  // every row shows image. The error images also flash the tray.
  void SetItemStatus(int row, int image);

  // Which entries of the list menu are enabled when it opens (PopupMenu1Popup).
  struct TListMenuState {
    bool CheckAllItems = false, UncheckAllItems = false, RefreshHostList = false, UpdateNow = false;
  };
  TListMenuState ListMenuState() const;

  // --- update cycles (controller_updates.cpp)
  void TriggerUpdateAll();  // an update of every ticked row once the current event is done
  void UpdateAllTimer();
  void RetryUpdateTimerTimer();
  void UpdateNow1Click();  // an update of every ticked row now, ignoring the schedule
  void EnableEditTimerTimer();

  // --- account and log links (controller_links.cpp)
  // Step 3 of Button1Click: stores the account when it differs from the stored one and fetches
  // its host list; false when nothing changed.
  bool ChangeAccount(const std::string& username, const std::string& password);
  // A link of the log view was followed; name is compared lower-cased.
  void ConsoleLink(const std::string& name);
  std::string MemberPageURL();

  // --- the Options dialog's OK (controller_options.cpp)
  // Writes what the dialog chose, in the fixed order of its OK: the schedule's state, the check
  // interval, the tray password, port and proxy, the log size, start at login, keep-alive, the
  // schedule, smooth scrolling, autodial, the service (for an administrator only), the
  // adapters, then the tasks through writeTasks; last, a public-address check starts.
  void ApplyOptions(const TOptionsChoice& choice, const std::function<void()>& writeTasks);

  // --- the tray password and the hidden start (controller_tray_password.cpp)
  // The stored tray password up to its first zero byte; a missing one wipes the account (user
  // name, password, Checked, Hosts and the rows) and reads as empty.
  std::string ReadTrayPassword();
  void WriteTrayPassword(const std::string& text);
  // The window is to stay in the tray: Hidden was stored, or a tray password guards it.
  bool StartsHidden();

 signals:
  void LineLogged(const QString& text);  // a new line for the log view
  void TrayHintChanged(const QString& hint);
  void EditButtonsChanged(bool enabled);          // Button1, Button2
  void AddressLabelChanged(const QString& text);  // Label3
  void SmoothScrollingChanged(bool on);           // of the log view
  void FlashTray(int image);
  // Show text in a warning box captioned "Tovira Zul " and return once it is closed.
  void RetirementMessageWanted(const QString& text);
  void ExitWanted();  // end the program as through the tray's Exit entry
  void AccountDialogWanted();
  void OptionsDialogWanted(int page);            // 0: the first page, 2: the schedule page
  void AccountChanged(const QString& username);  // Label1

 private:
  // --- TZulMainWindow
  void ConsoleAdd(const std::string& text) override;
  void DisableEditButtons() override;
  void StartEnableEditTimer() override;
  void SetTrayHint(const std::string& hint) override;
  void ApplySmoothScrolling(bool on) override;
  void SetItemStatus(TUpdateItem* item, int image) override;
  bool IsItemTicked(TUpdateItem* item) const override;
  void ShowRetirementMessage() override;

  // --- TAddressDriver (controller_address.cpp); WaitGivesUp serves both drivers
  bool WaitGivesUp() override { return terminating_; }
  bool WatchHeldBack() override { return false; }
  void CheckStarting() override;
  void ShowAddressMode(bool internal) override;
  void AddressLost() override;
  void NewAddressAdopted() override;
  void CheckRefusedBySchedule() override;
  void CheckFinished() override;

  // --- TUpdateDriver (controller_updates.cpp)
  TUpdateItem* FindReplyItem(const std::string& name) override;
  void ArmUpdateRetry(int intervalMs) override;
  void KeepRetryScheduleFlag(bool scheduleFlag) override;
  void CycleAnswered() override;
  void ItemDone(TUpdateItem* item) override;
  void WaitStep(const std::function<bool()>& done) override;
  void EndApplication() override;

  void SetAddressLabel(const std::string& text);
  void SetEditButtons(bool enabled);
  void WantExit();
  void HostListAccepted(const std::string& text);
  void AccountFailure(int code);
  void HostLookupFailed(uint16_t error);
  void StopAccountWork();
  void SetTickedRowsStatus(int image);
  std::string TickedNames() const;
  static std::string TermsPageURL();

  THostListModel rows_;
  std::unique_ptr<TAddressDetector> detector_;
  int immediate_update_ = 0;  // ListView1's Tag: a user's tick sends an update at once
  bool once_ = false;
  bool terminating_ = false;
  bool edit_buttons_enabled_ = true;
  std::string address_label_;
  // The engine's references to this object; last, so that it goes first.
  std::unique_ptr<TDriverRegistration> registration_;
};

}  // namespace zul
