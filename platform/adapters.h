#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zul {

// One IPv4 address of the computer with the name of its interface.
struct AdapterAddress {
  std::string Address;      // dotted form; "0.0.0.0" for an interface without an IPv4 address
  std::string Description;  // the interface name
};

// The adapter table: one entry per IPv4 address, interfaces in index order, the addresses of one
// interface in the order the system lists them. False when the table cannot be read or is empty.
// While the adapter watch keeps a copy (adapter_watch.h), the answer comes from that copy.
bool ReadAdapterTable(std::vector<AdapterAddress>& entries);

// Whether the adapter table holds the address; std::nullopt where ReadAdapterTable answers
// false. Looks through the watch's copy in place, so a frequent check costs no copy.
std::optional<bool> AdapterTableHolds(const std::string& address);

// The copy kept by the adapter watch: reads the table from the system into it, and tells
// whether the table differs from the copy before (the first read always differs); the copy is
// dropped again when the watch ends. Fixed answers (below) stay ahead of the copy, and a
// refresh while they are installed reports no change.
bool RefreshAdapterCache();
void DropAdapterCache();

// The IPv4 addresses that the computer's own host name resolves to, without duplicates; the
// fallback when the adapter table cannot be used.
std::vector<std::string> HostNameAddresses();

// What the two functions above answer in place of the computer's interfaces and host name, so
// that tests depend on neither. An empty Table reads as one that cannot be read.
struct TFixedAdapters {
  std::vector<AdapterAddress> Table;
  std::vector<std::string> HostNameAddresses;
};
// Installs fixed answers; std::nullopt puts back the computer's own.
void SetFixedAdapters(std::optional<TFixedAdapters> fixed);

}  // namespace zul
