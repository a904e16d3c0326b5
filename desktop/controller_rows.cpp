/*
 * Keeps the host rows, their ticks and their status images in step with the settings. A tick lives
 * in three places: the row, the item's Selected, from which UpdateAllTimer gathers what to send,
 * and the stored Checked value. ListView1Change brings the other two in line when a row's tick
 * changes. Code that ticks many rows sets immediate_update_ to 0 meanwhile, so that the rows are
 * not sent one by one.
 */
#include "desktop/zul_controller.h"

#include "engine/status_images.h"
#include "engine/zul_globals.h"
#include "foundation/globals.h"
#include "hosts/host_list.h"
#include "platform/event_wait.h"

#include <QPointer>

namespace zul {
namespace {

constexpr const char* kHostsValue = "Hosts";
constexpr const char* kCheckedValue = "Checked";

bool FlashesTray(int image) {
  switch (image) {
    case 6:
    case 7:
    case 8:
    case 10:
    case 12:
    case 14:
    case kImageNone:
      return true;
    default:
      return false;
  }
}

}  // namespace

// --- rows and the stored list

void TZulController::ResetHostList() {
  rows_.Reset();
}

void TZulController::LoadHosts(const std::string& text) {
  // The text is stored unparsed, so that HostLookupFailed can load it again through ReadHosts; an
  // empty text clears the stored list too.
  Globals->Registry.WriteString(kHostsValue, text);
  rows_.Load(ParseHostList(text, HostNameRule::Captions));
}

std::string TZulController::ReadHosts() {
  return Globals->Registry.ReadString(kHostsValue);
}

TUpdateItem* TZulController::FindItem(const std::string& name, bool isGroup) {
  return rows_.FindItem(name, isGroup);
}

// --- ticks

std::vector<std::string> TZulController::ReadCheckedNames() {
  return SplitCheckedNames(Globals->Registry.ReadString(kCheckedValue));
}

// Every tick set here runs ListView1Change, which rewrites Checked from the rows: once one
// named row is ticked, names without a row have dropped out of it.
void TZulController::ApplyChecked() {
  immediate_update_ = 0;
  // The names are read once, before the first tick rewrites Checked, so the loop still goes
  // through the whole stored list.
  for (const std::string& name : ReadCheckedNames()) {
    TUpdateItem* item = FindCheckedItem(
        name, [this](const std::string& n, bool isGroup) { return FindItem(n, isGroup); });
    if (!item) continue;
    rows_.SetTicked(rows_.RowOf(item), true);
    item->Selected = true;
  }
  for (int row = 0; row < rows_.rowCount(); ++row)
    if (!rows_.Ticked(row)) SetItemStatus(row, kImageNotTicked);
  immediate_update_ = 1;
}

std::string TZulController::TickedNames() const {
  std::vector<std::string> names;
  for (int row = 0; row < rows_.rowCount(); ++row)
    if (rows_.Ticked(row)) names.push_back(rows_.Item(row)->Name);
  return JoinCheckedNames(names);
}

void TZulController::ListView1Change(int row) {
  TUpdateItem* item = rows_.Item(row);
  if (!item) return;
  const bool ticked = rows_.Ticked(row);
  if (ticked == item->Selected) return;
  // While the program ends, the stored ticks and the images stay as they are.
  if (!terminating_) {
    Globals->Registry.WriteString(kCheckedValue, TickedNames());
    SetItemStatus(row, ticked ? kImageUnderWay : kImageNotTicked);
  }
  item->Selected = ticked;
  if (!ticked || immediate_update_ != 1) return;
  // The events that run here may rebuild the rows and free the item.
  QPointer<TUpdateItem> guarded(item);
  ProcessPendingEvents();
  if (guarded) guarded->UpdateSingle();
}

void TZulController::CheckAllItems1Click() {
  immediate_update_ = 0;
  for (int row = 0; row < rows_.rowCount(); ++row) {
    rows_.SetTicked(row, true);
    if (TUpdateItem* item = rows_.Item(row)) item->Selected = true;
  }
  ZulGlobals->ScheduleLoggedHour = -1;
  immediate_update_ = 1;
  // UpdateAllTimer hands Tag == 1 to SendUpdates and then sets the Tag back to 1, so this 0 holds
  // for one cycle.
  UpdateAll->Tag = 0;
  TriggerUpdateAll();
}

void TZulController::UncheckAllItems1Click() {
  for (int row = 0; row < rows_.rowCount(); ++row) {
    rows_.SetTicked(row, false);
    if (TUpdateItem* item = rows_.Item(row)) item->Selected = false;
  }
}

// --- status images

void TZulController::SetItemStatus(int row, int image) {
  if (row == THostListModel::kAllRows) {
    rows_.SetStatusImage(row, image);
  } else {
    // A single unticked row shows kImageNotTicked whatever image was asked for; kAllRows skips
    // this test.
    rows_.SetStatusImage(row, rows_.Ticked(row) ? image : kImageNotTicked);
  }
  if (FlashesTray(image)) emit FlashTray(image);
}

void TZulController::SetTickedRowsStatus(int image) {
  for (int row = 0; row < rows_.rowCount(); ++row)
    if (rows_.Ticked(row)) SetItemStatus(row, image);
}

// --- the list menu

TZulController::TListMenuState TZulController::ListMenuState() const {
  // Each host row clears one flag: with two of three ticked, both end false and both entries are
  // offered, if the edit buttons are enabled. Without host rows both stay true and neither is.
  bool allTicked = true, noneTicked = true;
  for (int row = 0; row < rows_.rowCount(); ++row) {
    if (rows_.IsHeader(row)) continue;
    (rows_.Ticked(row) ? noneTicked : allTicked) = false;
  }
  // The entries that send wait while a request is under way, as the edit buttons do.
  TListMenuState state;
  state.CheckAllItems = edit_buttons_enabled_ && !allTicked;
  state.UncheckAllItems = edit_buttons_enabled_ && !noneTicked;
  state.RefreshHostList = edit_buttons_enabled_;
  state.UpdateNow = edit_buttons_enabled_;
  return state;
}

}  // namespace zul
