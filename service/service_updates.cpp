// Filled in by the address/update work.
#include "service/zul_service.h"

namespace zul {

void TToviraZulService::CreateUpdateWork() {}
std::string TToviraZulService::ReadHosts() {
  return {};
}
void TToviraZulService::LoadHosts(const std::string&) {}
TUpdateItem* TToviraZulService::FindItem(const std::string&, bool) {
  return nullptr;
}
void TToviraZulService::ClearItems() {
  Items.clear();
}
std::vector<std::string> TToviraZulService::ReadCheckedNames() {
  return {};
}
void TToviraZulService::ApplyChecked() {}
void TToviraZulService::UpdateAllTimerTimer() {}

}  // namespace zul
