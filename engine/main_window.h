#pragma once

#include <string>

namespace zul {

class TUpdateItem;

// What the engine needs of the desktop program beyond its two drivers (address detection and
// update cycles): the log view, the edit buttons, the tray hint and the host rows. The
// process-wide MainWindow points at it while the desktop controller exists; null means no
// desktop (service, second instance, uninstaller, the end of the process). Main thread only.
class TZulMainWindow {
 public:
  virtual ~TZulMainWindow() = default;

  virtual void ConsoleAdd(const std::string& text) = 0;  // a new line in the log view
  virtual void DisableEditButtons() = 0;    // Button1/Button2 off, EnableEditTimer stopped
  virtual void StartEnableEditTimer() = 0;  // buttons back 500 ms later
  virtual void SetTrayHint(const std::string& hint) = 0;
  virtual void ApplySmoothScrolling(bool on) = 0;  // of the log view
  // The row that holds item shows image (image 1 while it is not ticked); no row, no effect.
  virtual void SetItemStatus(TUpdateItem* item, int image) = 0;
  virtual bool IsItemTicked(TUpdateItem* item) const = 0;
  // The version-retired message box; returns once the user has closed it.
  virtual void ShowRetirementMessage() = 0;
};

extern TZulMainWindow* MainWindow;

}  // namespace zul
