/*
 * Reads the machine's real adapter table and checks its order and its loopback entry.
 */
#include "platform/adapters.h"

#include <gtest/gtest.h>

#include <net/if.h>

#include <algorithm>

namespace zul::test {
namespace {

TEST(AdaptersTest, OneEntryPerAddressWithInterfacesInIndexOrder) {
  std::vector<AdapterAddress> table;
  ASSERT_TRUE(ReadAdapterTable(table));
  unsigned previous = 0;
  for (const auto& entry : table) {
    const unsigned index = if_nametoindex(entry.Description.c_str());
    EXPECT_NE(index, 0u) << entry.Description;
    // Equal indexes are fine, since an interface with several addresses has several entries in a
    // row; if_nametoindex gives 0 for an unknown name.
    EXPECT_GE(index, previous) << entry.Description;
    previous = index;
    EXPECT_FALSE(entry.Address.empty());
  }
  const auto loopback = std::find_if(
      table.begin(), table.end(), [](const AdapterAddress& a) { return a.Address == "127.0.0.1"; });
  // Guards the dereference below.
  ASSERT_NE(loopback, table.end());
  EXPECT_EQ(loopback->Description, "lo");
}

}  // namespace
}  // namespace zul::test
