/*
 * Checks that FindSetting ignores letter case and finds nothing for unknown, shortened or
 * lengthened names.
 */
#include "foundation/settings_table.h"

#include <gtest/gtest.h>

namespace zul {
namespace {

TEST(SettingsTableTest, NamesAreFoundWithoutCaseAndOnlyForTheSettingsKey) {
  // Must stop on a miss, because the next line dereferences the result.
  ASSERT_TRUE(FindSetting("proxypassword"));
  EXPECT_EQ(FindSetting("proxypassword")->Id, Setting::ProxyPassword);
  EXPECT_EQ(FindSetting("EXPIREDV2.1.4")->Id, Setting::Retired);
  for (const char* unknown : {"", "Proxy", "ProxyPasswords", "Command", "RunAsService", "Tasks"})
    EXPECT_FALSE(FindSetting(unknown)) << unknown;
}

}  // namespace
}  // namespace zul
