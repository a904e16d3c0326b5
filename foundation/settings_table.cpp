/*
 * Checks the settings table at compile time and looks up its rows by name. Both use one ASCII
 * case-insensitive comparison, so the names proved distinct here are distinct for the lookup too.
 */
#include "foundation/settings_table.h"

namespace zul {
namespace {

// ASCII letters only, as the store's NOCASE collation folds them.
constexpr char FoldCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The lengths are compared first, so the loop can index b with a's positions.
constexpr bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

constexpr bool RowsInOrderOfTheirIds() {
  for (std::size_t i = 0; i < kSettingsTable.size(); ++i)
    if (static_cast<std::size_t>(kSettingsTable[i].Id) != i) return false;
  return true;
}

constexpr bool NamesDistinct() {
  for (std::size_t i = 0; i < kSettingsTable.size(); ++i)
    for (std::size_t j = i + 1; j < kSettingsTable.size(); ++j)
      if (SameName(kSettingsTable[i].Name, kSettingsTable[j].Name)) return false;
  return true;
}

static_assert(RowsInOrderOfTheirIds(), "RowOf indexes the table by the row's Setting");
static_assert(NamesDistinct(), "the store cannot tell two names apart that differ in case only");

}  // namespace

// At most one row can match, since NamesDistinct holds; "proxyport" finds ProxyPort. The pointer
// refers to the constant table and stays valid for the whole run.
const TSettingRow* FindSetting(std::string_view name) {
  for (const TSettingRow& row : kSettingsTable)
    if (SameName(row.Name, name)) return &row;
  return nullptr;
}

}  // namespace zul
