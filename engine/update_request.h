#pragma once

#include "platform/secret_memory.h"

#include <string>

namespace zul {

class TUpdateItem;

// Pieces of the update request URL, before it is scrambled. Names and the user name go out as
// stored; only the password is escaped.

// The account's password escaped for a query, as the update, host-list and member-page
// requests carry it.
TSecret EscapedPassword();

// The update server's base address, the path and the account: ".../zulupdate.php?username=" +
// Username + "&pass=" + the escaped password.
TSecret UpdateRequestStart();

// "&h[]=" + name for a host, "&g[]=" + name for a group.
std::string UpdateRequestField(const TUpdateItem& item);

// "&ip=" + the address of the adapter chosen in Adapter; empty when none is chosen.
std::string ReportedAddressField();

}  // namespace zul
