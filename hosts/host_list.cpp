/*
 * Turns the host-list text into entries and converts the list of checked names to and from its
 * text form. A scanner takes the host list character by character: text gathers until a comma
 * makes it a group or a bar makes it a host, which joins the group chosen just before or becomes
 * an entry of its own.
 */
#include "hosts/host_list.h"

#include <map>

namespace zul {
namespace {

constexpr char kEntryEnd = '|';
constexpr char kGroupEnd = ',';
constexpr const char* kNoGroup = "#";

class HostListScanner {
 public:
  explicit HostListScanner(HostNameRule rule) : rule_(rule) {}

  void Take(char c) {
    if (c == kGroupEnd) {
      CloseGroupField();
    } else if (c == kEntryEnd) {
      CloseEntry();
    } else {
      pending_ += c;
    }
  }

  // Only "#" means no group; an empty field, as in ",a|", makes a group with an empty name.
  void CloseGroupField() {
    group_ = pending_ == kNoGroup ? kNone : FindOrAddGroup(pending_);
    pending_.clear();
  }

  // For "g,a|b|" the first bar adds a to g, and the reset of group_ lets b become an entry of its
  // own.
  void CloseEntry() {
    if (group_ != kNone) {
      entries_[group_].Members.push_back(Shown(pending_));
    } else {
      THostEntry host;
      host.Name = pending_;
      host.Caption = Shown(pending_);
      host.Members.push_back(pending_);
      entries_.push_back(std::move(host));
    }
    pending_.clear();
    group_ = kNone;
  }

  std::vector<THostEntry> Result() && { return std::move(entries_); }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  std::size_t FindOrAddGroup(const std::string& name) {
    // The index is taken before the entry exists, so the new group must be appended before
    // anything else is. Indexes stay right when entries_ grows, where pointers would not.
    auto [at, added] = groups_.try_emplace(name, entries_.size());
    if (added) {
      THostEntry group;
      group.IsGroup = true;
      group.Name = name;
      group.Caption = name;
      entries_.push_back(std::move(group));
    }
    return at->second;
  }

  std::string Shown(const std::string& name) const {
    return rule_ == HostNameRule::Captions ? RemoveFirstDashDot(name) : name;
  }

  HostNameRule rule_;
  std::string pending_;
  std::size_t group_ = kNone;
  std::vector<THostEntry> entries_;
  std::map<std::string, std::size_t> groups_;  // group name -> index in entries_
};

}  // namespace

std::vector<THostEntry> ParseHostList(const std::string& text, HostNameRule rule) {
  HostListScanner scanner(rule);
  for (char c : text) scanner.Take(c);
  // "a|b" still holds b here and needs this close; after "a|" another close would add an empty
  // host. The empty test comes first because back() needs a character.
  if (!text.empty() && text.back() != kEntryEnd && text.back() != kGroupEnd) scanner.CloseEntry();
  return std::move(scanner).Result();
}

std::string RemoveFirstDashDot(const std::string& name) {
  std::string result = name;
  const auto at = result.find("-.");
  if (at != std::string::npos) result.erase(at, 2);
  return result;
}

std::vector<std::string> SplitCheckedNames(const std::string& checked) {
  std::vector<std::string> names;
  std::string name;
  for (char c : checked) {
    if (c == kEntryEnd) {
      names.push_back(std::move(name));
      // A moved-from string has no specified content, so it is cleared before the next name
      // gathers.
      name.clear();
    } else {
      name += c;
    }
  }
  if (!name.empty()) names.push_back(std::move(name));
  return names;
}

std::string JoinCheckedNames(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += name + kEntryEnd;
  return text;
}

}  // namespace zul
