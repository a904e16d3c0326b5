/*
 * Runs the service's update cycles from one timer. A tick reloads the hosts and their ticks from
 * the settings and hands the selected items to the engine, which uses TServiceUpdateDriver to find
 * items by name, to wait and to arm a retry. Items owns what the engine receives as plain
 * pointers, so the list must not be rebuilt while a cycle still uses them.
 */
#include "service/zul_service.h"

#include "engine/zul_globals.h"
#include "foundation/globals.h"
#include "hosts/host_list.h"
#include "platform/event_wait.h"

#include <QCoreApplication>

namespace zul {
namespace {

constexpr int kUpdateAllIntervalMs = 100;
constexpr int kBusyRetryMs = 5000;

// The engine's view of the service during an update cycle.
class TServiceUpdateDriver : public TUpdateDriver {
 public:
  explicit TServiceUpdateDriver(TToviraZulService& service) : service_(service) {}

  TUpdateItem* FindReplyItem(const std::string& name) override {
    // A single host goes before a group of the same name.
    if (TUpdateItem* host = service_.FindItem(name, false)) return host;
    return service_.FindItem(name, true);
  }

  // The retry updates every ticked item again, not only the failed ones.
  void ArmUpdateRetry(int intervalMs) override {
    // This interval holds for one tick only, because UpdateAllTimerTimer puts the short one back.
    service_.UpdateAllTimer->SetInterval(intervalMs);
    service_.UpdateAllTimer->SetEnabled(true);
  }
  void KeepRetryScheduleFlag(bool) override {}
  void CycleAnswered() override {}
  // The service sends no single updates.
  void ItemDone(TUpdateItem*) override {}

  // A cycle's wait runs the loop at once, like the desktop's.
  void WaitStep(const std::function<bool()>& done) override { WaitForEvents(done); }
  bool WaitGivesUp() override { return service_.Stopping; }

  void EndApplication() override {
    // Set before the loop is told to exit, so that a nested wait asking WaitGivesUp already sees
    // it.
    service_.Stopping = true;
    QCoreApplication::exit(0);
  }

 private:
  TToviraZulService& service_;
};

}  // namespace

void TToviraZulService::CreateUpdateWork() {
  UpdateAllTimer = std::make_unique<TTimer>(kUpdateAllIntervalMs, false);
  UpdateAllTimer->OnTimer = [this] { UpdateAllTimerTimer(); };
  update_driver_ = std::make_unique<TServiceUpdateDriver>(*this);
}

void TToviraZulService::UpdateAllTimerTimer() {
  // The timer is reset and disarmed before anything is sent, so that a retry armed through
  // ArmUpdateRetry afterwards stays in force.
  UpdateAllTimer->SetInterval(kUpdateAllIntervalMs);
  UpdateAllTimer->SetEnabled(false);
  // Reloading would destroy items that a running cycle may still point to, so a busy client puts
  // the whole tick off by 5 seconds.
  if (ZulGlobals->UpdateClient->IsBusy()) {
    UpdateAllTimer->SetInterval(kBusyRetryMs);
    UpdateAllTimer->SetEnabled(true);
    return;
  }
  LoadHosts(ReadHosts());
  ApplyChecked();
  TUpdateList selected;
  for (const std::unique_ptr<TUpdateItem>& item : Items)
    if (item->Selected) selected.push_back(item.get());
  ZulGlobals->SendUpdates(std::move(selected), true);
}

std::string TToviraZulService::ReadHosts() {
  return Globals->ReadText(Setting::Hosts);
}

// The service keeps every name exactly as stored: the update request sends the stored names.
void TToviraZulService::LoadHosts(const std::string& text) {
  ClearItems();
  for (THostEntry& entry : ParseHostList(text, HostNameRule::AsStored)) {
    auto item = std::make_unique<TUpdateItem>(entry.Name, entry.IsGroup);
    item->Members = std::move(entry.Members);
    Items.push_back(std::move(item));
  }
}

// Names must match exactly, including case. Of several equal entries the first in list order is
// returned, and null when there is none.
TUpdateItem* TToviraZulService::FindItem(const std::string& name, bool isGroup) {
  for (const std::unique_ptr<TUpdateItem>& item : Items)
    if (item->IsGroup == isGroup && item->Name == name) return item.get();
  return nullptr;
}

void TToviraZulService::ClearItems() {
  while (!Items.empty()) Items.pop_back();
}

std::vector<std::string> TToviraZulService::ReadCheckedNames() {
  return SplitCheckedNames(Globals->ReadText(Setting::Checked));
}

void TToviraZulService::ApplyChecked() {
  for (const std::string& name : ReadCheckedNames()) {
    TUpdateItem* item = FindCheckedItem(
        name, [this](const std::string& n, bool isGroup) { return FindItem(n, isGroup); });
    // A ticked name that matches no item, such as a host since gone from the list, is passed over.
    if (item) item->Selected = true;
  }
}

}  // namespace zul
