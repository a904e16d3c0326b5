#include "foundation/settings_table.h"

#include <gtest/gtest.h>

#include <string>

namespace zul {
namespace {

TEST(SettingsTableTest, RowsCarryTheStoredNamesDefaultsAndRules) {
  struct Case {
    const char* name;
    TSettingKind kind;
    TReadRule rule;
    int32_t number;
    std::string text;
  };
  const Case cases[] = {
      {"ProxyPort", TSettingKind::Text, TReadRule::WrittenBack, 0, "8080"},
      {"ExternalUpdate", TSettingKind::Text, TReadRule::WrittenBack, 0, "1800000"},
      {"UpdateServer", TSettingKind::Text, TReadRule::NotWritten, 0,
       "http://dynupdate.tovira.com:8245"},
      {"Adapter", TSettingKind::Integer, TReadRule::WrittenBack, -1, ""},
      {"LogSizeLimit", TSettingKind::Integer, TReadRule::WrittenBack, 100, ""},
      {"AllowSmoothScrolling", TSettingKind::Boolean, TReadRule::NotWritten, 1, ""},
      {"Hidden", TSettingKind::Boolean, TReadRule::WrittenBack, 0, ""},
      {"ProxyPassword", TSettingKind::Protected, TReadRule::WrittenBack, 0, ""},
      {"TrayPassword", TSettingKind::Protected, TReadRule::Plain, 0, ""},
      {"DisplaySplash", TSettingKind::Boolean, TReadRule::Presence, 0, ""},
      {"Expiredv2.1.4", TSettingKind::Boolean, TReadRule::Presence, 0, ""},
  };
  for (const Case& c : cases) {
    const TSettingRow* row = FindSetting(c.name);
    ASSERT_TRUE(row) << c.name;
    EXPECT_EQ(std::string(row->Name), c.name);
    EXPECT_EQ(row->Kind, c.kind) << c.name;
    EXPECT_EQ(row->Rule, c.rule) << c.name;
    EXPECT_EQ(row->Number, c.number) << c.name;
    EXPECT_EQ(row->Text, c.text) << c.name;
    EXPECT_EQ(&RowOf(row->Id), row) << c.name;
  }
  const TSettingRow& schedule = RowOf(Setting::ScheduleList);
  EXPECT_EQ(std::string(schedule.Name), "ScheduleList");
  EXPECT_EQ(schedule.Kind, TSettingKind::Binary);
  EXPECT_EQ(schedule.Rule, TReadRule::NotWritten);
  EXPECT_EQ(schedule.Size, 200u);
  EXPECT_EQ(schedule.Fill, 1);
}

TEST(SettingsTableTest, NamesAreFoundWithoutCaseAndOnlyForTheSettingsKey) {
  ASSERT_TRUE(FindSetting("proxypassword"));
  EXPECT_EQ(FindSetting("proxypassword")->Id, Setting::ProxyPassword);
  EXPECT_EQ(FindSetting("EXPIREDV2.1.4")->Id, Setting::Retired);
  for (const char* unknown : {"", "Proxy", "ProxyPasswords", "Command", "RunAsService", "Tasks"})
    EXPECT_FALSE(FindSetting(unknown)) << unknown;
}

}  // namespace
}  // namespace zul
