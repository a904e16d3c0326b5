/*
 * Answers which IPv4 addresses the computer has, taking the first source at hand: installed fixed
 * answers, then the watch's copy, then the system itself. Both table queries choose their source
 * through CurrentTable; the host-name lookup skips the copy. The fixed answers and the copy are
 * process-wide state without a lock, so a call that replaces either must not overlap a reader.
 */
#include "platform/adapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <map>
#include <utility>

namespace zul {
namespace {

// The address must be of family AF_INET, since it is read as a sockaddr_in; one caller checks the
// family, the other asks the resolver for nothing else.
std::string Dotted(const sockaddr* address) {
  char text[INET_ADDRSTRLEN] = {};
  const auto* in = reinterpret_cast<const sockaddr_in*>(address);
  return inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) ? std::string(text) : std::string();
}

// An address label such as "eth0:1" belongs to the interface "eth0".
std::string InterfaceOf(const char* label) {
  std::string name(label);
  auto colon = name.find(':');
  return colon == std::string::npos ? name : name.substr(0, colon);
}

std::map<std::string, std::vector<std::string>> IPv4ByInterface() {
  std::map<std::string, std::vector<std::string>> byName;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return byName;
  for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    if (!entry->ifa_name || !entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    std::string dotted = Dotted(entry->ifa_addr);
    if (!dotted.empty()) byName[InterfaceOf(entry->ifa_name)].push_back(dotted);
  }
  freeifaddrs(list);
  return byName;
}

std::optional<TFixedAdapters>& Fixed() {
  static std::optional<TFixedAdapters> fixed;
  return fixed;
}

// A failed read is kept too: with Readable false, CurrentTable answers nullptr instead of asking
// the system again.
struct TAdapterCopy {
  bool Readable = false;
  std::vector<AdapterAddress> Table;
};

std::optional<TAdapterCopy>& Copy() {
  static std::optional<TAdapterCopy> copy;
  return copy;
}

// Order counts: the same entries in another order make a different table.
bool SameTable(const std::vector<AdapterAddress>& a, const std::vector<AdapterAddress>& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
           return x.Address == y.Address && x.Description == y.Description;
         });
}

bool ReadSystemTable(std::vector<AdapterAddress>& entries) {
  entries.clear();
  struct if_nameindex* interfaces = if_nameindex();
  if (!interfaces) return false;
  std::vector<std::pair<unsigned, std::string>> ordered;
  for (struct if_nameindex* i = interfaces; i->if_index != 0 && i->if_name; ++i) {
    ordered.emplace_back(i->if_index, i->if_name);
  }
  if_freenameindex(interfaces);
  std::sort(ordered.begin(), ordered.end());

  auto addresses = IPv4ByInterface();
  for (const auto& [index, name] : ordered) {
    auto found = addresses.find(name);
    if (found == addresses.end()) {
      entries.push_back({"0.0.0.0", name});
      continue;
    }
    for (const auto& dotted : found->second) entries.push_back({dotted, name});
  }
  return !entries.empty();
}

// The table the answers come from: the fixed one, the watch's copy, or one read from the system
// into read. nullptr when it cannot be read or is empty (such a table holds no entries).
const std::vector<AdapterAddress>* CurrentTable(std::vector<AdapterAddress>& read) {
  // An empty fixed table ends the search here; it does not fall through to the copy or the system.
  if (Fixed()) return Fixed()->Table.empty() ? nullptr : &Fixed()->Table;
  if (Copy()) return Copy()->Readable ? &Copy()->Table : nullptr;
  return ReadSystemTable(read) ? &read : nullptr;
}

}  // namespace

void SetFixedAdapters(std::optional<TFixedAdapters> fixed) {
  Fixed() = std::move(fixed);
}

bool ReadAdapterTable(std::vector<AdapterAddress>& entries) {
  const std::vector<AdapterAddress>* table = CurrentTable(entries);
  if (!table) {
    entries.clear();
    return false;
  }
  // A system read has already filled entries through CurrentTable; just the fixed table and the
  // copy need copying.
  if (table != &entries) entries = *table;
  return true;
}

std::optional<bool> AdapterTableHolds(const std::string& address) {
  std::vector<AdapterAddress> read;
  const std::vector<AdapterAddress>* table = CurrentTable(read);
  if (!table) return std::nullopt;
  return std::any_of(table->begin(), table->end(),
                     [&address](const AdapterAddress& entry) { return entry.Address == address; });
}

bool RefreshAdapterCache() {
  TAdapterCopy fresh;
  fresh.Readable = ReadSystemTable(fresh.Table);
  // The comparison must come before the move below, which overwrites the old copy.
  const bool changed =
      !Copy() || fresh.Readable != Copy()->Readable || !SameTable(fresh.Table, Copy()->Table);
  Copy() = std::move(fresh);
  // A change seen while fixed answers are installed is already in the copy, so later refreshes do
  // not report it either.
  return changed && !Fixed();
}

void DropAdapterCache() {
  Copy().reset();
}

std::vector<std::string> HostNameAddresses() {
  if (Fixed()) return Fixed()->HostNameAddresses;
  std::vector<std::string> result;
  char host[HOST_NAME_MAX + 1] = {};
  // The zeroed last byte stays out of reach, so a cut-off name still ends in a null.
  if (gethostname(host, sizeof host - 1) != 0) return result;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Without a socket type the resolver would list each address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &list) != 0) return result;
  for (addrinfo* entry = list; entry; entry = entry->ai_next) {
    std::string dotted = Dotted(entry->ai_addr);
    if (!dotted.empty() && std::find(result.begin(), result.end(), dotted) == result.end()) {
      result.push_back(dotted);
    }
  }
  freeaddrinfo(list);
  return result;
}

}  // namespace zul
