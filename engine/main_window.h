#pragma once

#include <string>

namespace zul {

class TUpdateItem;

// What the engine needs of the desktop main window. The process-wide MainWindow points at it
// while the window exists; null means service behaviour (service, second instance, uninstaller,
// the end of the process).
class TZulMainWindow {
 public:
  virtual ~TZulMainWindow() = default;

  virtual void ConsoleAdd(const std::string& text) = 0;  // a new line in the log view
  virtual void DisableEditButtons() = 0;    // Button1/Button2 off, EnableEditTimer stopped
  virtual void StartEnableEditTimer() = 0;  // buttons back 500 ms later
  virtual void SetTrayHint(const std::string& hint) = 0;
  virtual void SetExternalWatcherInterval(int intervalMs) = 0;
  virtual void ApplySmoothScrolling(bool on) = 0;
  virtual bool Terminating() const = 0;  // the application is ending

  // Host rows. A null item means every row, header rows included.
  virtual void SetItemStatus(TUpdateItem* item, int image) = 0;
  virtual bool IsItemTicked(TUpdateItem* item) const = 0;
  virtual void SetCheckedItemsStatus(int image) = 0;  // every ticked row with an item

  // Update retries and the end of a cycle.
  virtual void SetRetryUpdateTimer(int intervalMs, bool enable) = 0;
  virtual void SetRetryUpdateTag(int scheduleFlag) = 0;
  virtual void ItemDone(TUpdateItem* item) = 0;  // WM_ZUL_ITEM_DONE
  virtual void ShowRetirementMessage() = 0;
  virtual void ExitApplication() = 0;  // as through the Exit menu item
};

extern TZulMainWindow* MainWindow;

}  // namespace zul
