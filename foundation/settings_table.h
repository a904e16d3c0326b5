#pragma once

#include "foundation/constants.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zul {

// The values of the settings key, in the order of their rows in kSettingsTable.
enum class Setting {
  Username,
  Password,
  AltPort,
  UseProxy,
  ProxyAddress,
  ProxyPort,
  ProxyAuth,
  ProxyUsername,
  ProxyPassword,
  ExternalUpdate,
  Adapter,
  ConAdapter,
  LogSizeLimit,
  StayOnline,
  AllowAutodial,
  AllowSmoothScrolling,
  UseScheduleList,
  ScheduleList,
  ZulTop,
  ZulLeft,
  ZulWidth,
  ZulHeight,
  ZulSplitter,
  Hosts,
  Checked,
  Hidden,
  TrayPassword,
  DisplaySplash,
  Retired,
  UpdateServer,
  WebSite,
  SupportEmail,
  ScrambleKey,
  Count
};

// How a value is stored: text as REG_SZ, booleans and integers as REG_DWORD, a fixed-size block
// as REG_BINARY, a password sealed as REG_BINARY (or, in the old form, as Base64 REG_SZ).
enum class TSettingKind { Text, Boolean, Integer, Binary, Protected };

// What a read does when the value is missing.
enum class TReadRule {
  WrittenBack,  // writes the default into the key and returns it
  NotWritten,   // returns the default and writes nothing
  Plain,        // reads as the empty text
  Presence,     // only whether the value exists counts
};

// One value of the settings key. The default is the one of its kind: Number for a boolean
// (0 or 1) or an integer, Text for a text, Size bytes of Fill for a binary block.
struct TSettingRow {
  Setting Id;
  const char* Name;
  TSettingKind Kind;
  TReadRule Rule;
  int32_t Number = 0;
  const char* Text = "";
  std::size_t Size = 0;
  uint8_t Fill = 0;

  constexpr bool IsProtected() const { return Kind == TSettingKind::Protected; }
};

namespace settings_table_rows {
using enum Setting;
using enum TSettingKind;
using enum TReadRule;

// ExternalUpdate is decimal text; Adapter and ConAdapter index LocalAddresses, -1 for none.
// ZulSplitter's default is the log panel's height at the time of the read. A missing
// TrayPassword marks a fresh or reset installation. DisplaySplash suppresses the splash screen
// by its presence, and the retirement marker retires this version for good.
// clang-format off
inline constexpr std::array<TSettingRow, static_cast<std::size_t>(Count)> kRows{{
    {Username,             "Username",             Text,      Plain},
    {Password,             "Password",             Protected, Plain},
    {AltPort,              "AltPort",              Boolean,   WrittenBack, 0},
    {UseProxy,             "UseProxy",             Boolean,   WrittenBack, 0},
    {ProxyAddress,         "ProxyAddress",         Text,      WrittenBack, 0, ""},
    {ProxyPort,            "ProxyPort",            Text,      WrittenBack, 0, "8080"},
    {ProxyAuth,            "ProxyAuth",            Boolean,   WrittenBack, 0},
    {ProxyUsername,        "ProxyUsername",        Text,      WrittenBack, 0, ""},
    {ProxyPassword,        "ProxyPassword",        Protected, WrittenBack, 0, ""},
    {ExternalUpdate,       "ExternalUpdate",       Text,      WrittenBack, 0, "1800000"},
    {Adapter,              "Adapter",              Integer,   WrittenBack, -1},
    {ConAdapter,           "ConAdapter",           Integer,   WrittenBack, -1},
    {LogSizeLimit,         "LogSizeLimit",         Integer,   WrittenBack, 100},
    {StayOnline,           "StayOnline",           Boolean,   NotWritten,  0},
    {AllowAutodial,        "AllowAutodial",        Boolean,   NotWritten,  0},
    {AllowSmoothScrolling, "AllowSmoothScrolling", Boolean,   NotWritten,  1},
    {UseScheduleList,      "UseScheduleList",      Boolean,   WrittenBack, 0},
    {ScheduleList,         "ScheduleList",         Binary,    NotWritten,  0, "", 200, 1},
    {ZulTop,               "ZulTop",               Integer,   NotWritten,  0},
    {ZulLeft,              "ZulLeft",              Integer,   NotWritten,  0},
    {ZulWidth,             "ZulWidth",             Integer,   NotWritten,  0},
    {ZulHeight,            "ZulHeight",            Integer,   NotWritten,  0},
    {ZulSplitter,          "ZulSplitter",          Integer,   NotWritten,  0},
    {Hosts,                "Hosts",                Text,      Plain},
    {Checked,              "Checked",              Text,      Plain},
    {Hidden,               "Hidden",               Boolean,   WrittenBack, 0},
    {TrayPassword,         "TrayPassword",         Protected, Plain},
    {DisplaySplash,        "DisplaySplash",        Boolean,   Presence},
    {Retired,              kRetirementMarker,      Boolean,   Presence},
    {UpdateServer,         "UpdateServer",         Text,      NotWritten,  0, kDefaultUpdateServer},
    {WebSite,              "WebSite",              Text,      NotWritten,  0, kDefaultWebSite},
    {SupportEmail,         "SupportEmail",         Text,      NotWritten,  0, kDefaultSupportEmail},
    {ScrambleKey,          "ScrambleKey",          Text,      NotWritten,  0, kDefaultScrambleKey},
}};
// clang-format on

}  // namespace settings_table_rows

// Every value of the settings key with its name, kind, default and read rule. The accessors of
// TGlobals and TZulGlobals read and write through these rows, so each of these facts stands
// here and nowhere else.
inline constexpr const auto& kSettingsTable = settings_table_rows::kRows;

constexpr const TSettingRow& RowOf(Setting id) {
  return kSettingsTable[static_cast<std::size_t>(id)];
}

// The row of a value of the settings key, found the way the store finds names (ASCII letters
// compare without case); nullptr for a name the program does not know.
const TSettingRow* FindSetting(std::string_view name);

}  // namespace zul
