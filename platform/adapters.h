#pragma once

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
bool ReadAdapterTable(std::vector<AdapterAddress>& entries);

// The IPv4 addresses that the computer's own host name resolves to, without duplicates; the
// fallback when the adapter table cannot be used.
std::vector<std::string> HostNameAddresses();

}  // namespace zul
