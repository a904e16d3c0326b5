#pragma once

#include <string>
#include <vector>

namespace zul {

// The host-list text that the server sends and that the settings keep in Hosts:
// entries closed by "|", each "group,host" or "host" ("#" as the group means none), nothing
// trimmed or escaped. The desktop rows and the service items are both built from
// ParseHostList, so the two programs read the text the same way and differ only in the names
// they show.

// How the names of the parsed entries are given.
enum class HostNameRule {
  AsStored,  // every name exactly as in the text (the service)
  Captions,  // the desktop's rule: host captions and group members lose their first "-."
};

struct THostEntry {
  bool IsGroup = false;
  std::string Name;                  // exactly as in the text; sent to the server
  std::string Caption;               // what a row shows
  std::vector<std::string> Members;  // a group's hosts; a host itself, exactly as stored
};

// The entries in order of first appearance: a group at its first entry (later entries of the
// same group, compared exactly, add members to it), a host per entry without a group. A
// trailing entry without a closing "|" counts as closed; a text ending in "," adds no host.
std::vector<THostEntry> ParseHostList(const std::string& text, HostNameRule rule);

// The name with its first "-." removed; later ones stay.
std::string RemoveFirstDashDot(const std::string& name);

// The names stored in Checked: split at every "|"; a final name without "|" is taken whole; an
// empty name between two "|" stays (it matches nothing).
std::vector<std::string> SplitCheckedNames(const std::string& checked);

// The Checked text for the given names: each followed by "|".
std::string JoinCheckedNames(const std::vector<std::string>& names);

// The item a ticked name stands for: the group of that name, failing that the host.
// find(name, isGroup) returns the first such item or null.
template <class Find>
auto FindCheckedItem(const std::string& name, Find&& find) -> decltype(find(name, true)) {
  if (auto* group = find(name, true)) return group;
  return find(name, false);
}

}  // namespace zul
