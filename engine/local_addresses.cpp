/*
 * Lists the machine's own addresses, from the adapter table when it can be read and otherwise from
 * the host name, and answers by index or by membership. LocalAddresses empties and refills one
 * shared cache on each call, so a reference it returned earlier shows the newest call's content.
 */
#include "engine/zul_globals.h"

#include "engine/engine_texts.h"
#include "platform/adapters.h"

#include <algorithm>
#include <optional>

namespace zul {

const std::vector<std::string>& TZulGlobals::LocalAddresses(bool withDescriptions) {
  address_cache_.clear();
  std::vector<AdapterAddress> table;
  if (has_adapter_table_ && ReadAdapterTable(table)) {
    for (const auto& entry : table) {
      address_cache_.push_back(withDescriptions ? entry.Address + texts::kDescriptionSeparator +
                                                      entry.Description
                                                : entry.Address);
    }
    // A table that was read but holds no entries ends here with an empty list; the host name is
    // not asked.
    return address_cache_;
  }
  for (const auto& address : HostNameAddresses()) {
    address_cache_.push_back(withDescriptions ? address + texts::kUnidentifiedAdapter : address);
  }
  return address_cache_;
}

// An index below zero or past the end gives an empty string, which PrepareRequest takes as no
// binding and ReportedAddressField as no field.
std::string TZulGlobals::LocalAddressAt(int32_t index) {
  if (index < 0) return std::string();
  const auto& own = LocalAddresses(false);
  return static_cast<std::size_t>(index) < own.size() ? own[static_cast<std::size_t>(index)]
                                                      : std::string();
}

// The same addresses as LocalAddresses(false), without building the list: the internal watch
// asks every few seconds.
bool TZulGlobals::IsLocalAddress(const std::string& address) {
  if (has_adapter_table_) {
    // A false inside the optional is an answer and is returned; only an empty optional falls
    // through to the host name.
    if (const std::optional<bool> held = AdapterTableHolds(address)) return *held;
  }
  const auto own = HostNameAddresses();
  return std::find(own.begin(), own.end(), address) != own.end();
}

}  // namespace zul
