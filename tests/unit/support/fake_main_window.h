#pragma once

#include "engine/main_window.h"

#include <string>
#include <vector>

namespace zul::test {

// A main window that records what the engine asks of it. Install it by pointing MainWindow at
// it for the length of a test (ScopedMainWindow does both ends).
class FakeMainWindow : public TZulMainWindow {
 public:
  void ConsoleAdd(const std::string& text) override { console.push_back(text); }
  void DisableEditButtons() override { ++disableEditButtons; }
  void StartEnableEditTimer() override { ++startEnableEditTimer; }
  void SetTrayHint(const std::string& hint) override { trayHint = hint; }
  void SetExternalWatcherInterval(int intervalMs) override { externalWatcherMs = intervalMs; }
  void ApplySmoothScrolling(bool on) override { smoothScrolling = on; }
  bool Terminating() const override { return terminating; }
  void SetItemStatus(TUpdateItem*, int image) override { itemImages.push_back(image); }
  bool IsItemTicked(TUpdateItem*) const override { return true; }
  void SetCheckedItemsStatus(int image) override { checkedImages.push_back(image); }
  void SetRetryUpdateTimer(int intervalMs, bool enable) override {
    retryUpdateMs = intervalMs;
    retryUpdateOn = enable;
  }
  void SetRetryUpdateTag(int scheduleFlag) override { retryUpdateTag = scheduleFlag; }
  void ItemDone(TUpdateItem*) override { ++itemsDone; }
  void ShowRetirementMessage() override { ++retirementMessages; }
  void ExitApplication() override { ++exits; }

  std::vector<std::string> console;
  int disableEditButtons = 0, startEnableEditTimer = 0, externalWatcherMs = -1;
  std::string trayHint;
  bool smoothScrolling = false, terminating = false;
  std::vector<int> itemImages, checkedImages;
  int retryUpdateMs = -1, retryUpdateTag = -1, itemsDone = 0, retirementMessages = 0, exits = 0;
  bool retryUpdateOn = false;
};

class ScopedMainWindow {
 public:
  explicit ScopedMainWindow(TZulMainWindow* window) { MainWindow = window; }
  ~ScopedMainWindow() { MainWindow = nullptr; }
  ScopedMainWindow(const ScopedMainWindow&) = delete;
  ScopedMainWindow& operator=(const ScopedMainWindow&) = delete;
};

}  // namespace zul::test
