#pragma once

#include "engine/main_window.h"
#include "platform/timer.h"

#include <QMainWindow>

#include <cstdint>
#include <memory>
#include <string>

class QPlainTextEdit;

namespace zul {

class TWindowListener;

// The desktop main window. While it exists the process-wide MainWindow points at it and it
// answers the program's window messages on the window identity (class TZul and its caption),
// which is how the service, a second copy and the uninstaller find it. Lives on the GUI thread.
class TZul : public QMainWindow, public TZulMainWindow {
  Q_OBJECT
 public:
  explicit TZul(QWidget* parent = nullptr);
  ~TZul() override;

  // The window messages; the result goes back to the sender.
  intptr_t HandleMessage(uint32_t message, intptr_t wParam, intptr_t lParam);

  // Starts UpdateAll, so an update of all ticked rows runs once the current event is done.
  void TriggerUpdateAll();
  void UpdateAllTimer();

  std::unique_ptr<TTimer> UpdateAll;
  bool IsListening() const;

  // --- TZulMainWindow
  void ConsoleAdd(const std::string& text) override;
  void DisableEditButtons() override {}
  void StartEnableEditTimer() override {}
  void SetTrayHint(const std::string& hint) override;
  void ApplySmoothScrolling(bool) override {}
  void SetItemStatus(TUpdateItem*, int) override {}
  bool IsItemTicked(TUpdateItem*) const override { return false; }
  void ShowRetirementMessage() override {}

  bool Terminating() const { return terminating_; }

 private:
  void ServiceNotice(intptr_t wParam, intptr_t lParam);
  void EndApplication();

  QPlainTextEdit* Console = nullptr;
  TWindowListener* listener_ = nullptr;
  bool terminating_ = false;
};

}  // namespace zul
