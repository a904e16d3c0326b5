#pragma once

#include "engine/main_window.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace zul::test {

// A main window that records what the engine asks of it. Install it for the length of a test
// with a TDriverRegistration. Every item counts as ticked unless it is in unticked.
class FakeMainWindow : public TZulMainWindow {
 public:
  void ConsoleAdd(const std::string& text) override { console.push_back(text); }
  void DisableEditButtons() override { ++disableEditButtons; }
  void StartEnableEditTimer() override { ++startEnableEditTimer; }
  void SetTrayHint(const std::string& hint) override { trayHint = hint; }
  void ApplySmoothScrolling(bool on) override { smoothScrolling = on; }
  void SetItemStatus(TUpdateItem* item, int image) override { images[item] = image; }
  bool IsItemTicked(TUpdateItem* item) const override { return !unticked.count(item); }
  void ShowRetirementMessage() override { ++retirementMessages; }

  // The image last set for item; -100 when none was.
  int Image(TUpdateItem* item) const {
    auto at = images.find(item);
    return at == images.end() ? -100 : at->second;
  }

  std::vector<std::string> console;
  int disableEditButtons = 0, startEnableEditTimer = 0, retirementMessages = 0;
  std::string trayHint;
  bool smoothScrolling = false;
  std::map<TUpdateItem*, int> images;
  std::set<TUpdateItem*> unticked;
};

}  // namespace zul::test
