#pragma once

#include <string>

namespace zul {

class TUpdateItem;

// Pieces of the update request URL, before it is scrambled. Names and the user name go out as
// stored; only the password is escaped.

// The update server's base address, the path and the account: ".../zulupdate.php?username=" +
// Username + "&pass=" + the escaped password.
std::string UpdateRequestStart();

// "&h[]=" + name for a host, "&g[]=" + name for a group.
std::string UpdateRequestField(const TUpdateItem& item);

// "&ip=" + the address of the adapter chosen in Adapter; empty when none is chosen.
std::string ReportedAddressField();

}  // namespace zul
