/*
 * Tests two halves of noticing adapter changes: judging raw netlink messages, and keeping a copy
 * of the adapter table. The first half builds message buffers by hand and passes them to
 * RoutingMessagesTouchAdapters. The second works on state shared by free functions, so each test
 * first clears the fixed adapters to reach the system's table and drops the copy before it ends.
 */
#include "platform/adapter_watch.h"

#include "platform/adapters.h"
#include "tests/unit/support/sandbox.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cstring>
#include <optional>
#include <vector>

namespace zul::test {
namespace {

// Routing messages as the kernel sends them: each a header and its payload, aligned.
class Messages {
 public:
  Messages& Address(uint16_t type, uint8_t family) {
    ifaddrmsg body{};
    body.ifa_family = family;
    body.ifa_index = 2;
    return Add(type, &body, sizeof body);
  }
  Messages& Link(uint16_t type) {
    ifinfomsg body{};
    body.ifi_family = AF_UNSPEC;
    body.ifi_index = 2;
    return Add(type, &body, sizeof body);
  }
  // Appends one message. The buffer grows by the padded NLMSG_SPACE, while nlmsg_len holds the
  // unpadded NLMSG_LENGTH; for the 8-byte ifaddrmsg both are 24. A null body is allowed with size
  // 0, which skips the second copy.
  Messages& Add(uint16_t type, const void* body, std::size_t size) {
    const std::size_t at = bytes_.size();
    bytes_.resize(at + NLMSG_SPACE(size));
    nlmsghdr header{};
    header.nlmsg_len = static_cast<uint32_t>(NLMSG_LENGTH(size));
    header.nlmsg_type = type;
    std::memcpy(bytes_.data() + at, &header, sizeof header);
    if (size) std::memcpy(bytes_.data() + at + NLMSG_HDRLEN, body, size);
    return *this;
  }
  // The last message claims more bytes than the buffer holds.
  Messages& CutShort() {
    // An address message of 24 bytes shrinks to 20, while its header still says 24.
    bytes_.resize(bytes_.size() - 4);
    return *this;
  }
  bool Touch() const { return RoutingMessagesTouchAdapters(bytes_.data(), bytes_.size()); }

 private:
  std::vector<char> bytes_;
};

TEST(RoutingMessagesTest, OnlyIPv4AddressesLinksAndLostMessagesTouchTheTable) {
  // A buffer that cannot be judged counts as a touch: lost messages, a missing body and a message
  // cut short all expect true, so no change slips by.
  const struct {
    const char* what;
    Messages messages;
    bool touches;
  } cases[] = {
      {"nothing", Messages(), false},
      {"IPv4 address added", Messages().Address(RTM_NEWADDR, AF_INET), true},
      {"IPv4 address removed", Messages().Address(RTM_DELADDR, AF_INET), true},
      {"IPv6 address added", Messages().Address(RTM_NEWADDR, AF_INET6), false},
      {"a route", Messages().Add(RTM_NEWROUTE, nullptr, 0), false},
      {"link added", Messages().Link(RTM_NEWLINK), true},
      {"link removed", Messages().Link(RTM_DELLINK), true},
      {"messages lost", Messages().Add(NLMSG_OVERRUN, nullptr, 0), true},
      {"IPv6 then IPv4", Messages().Address(RTM_NEWADDR, AF_INET6).Address(RTM_DELADDR, AF_INET),
       true},
      {"address message without its body", Messages().Add(RTM_NEWADDR, nullptr, 0), true},
      {"IPv6 cut short", Messages().Address(RTM_NEWADDR, AF_INET6).CutShort(), true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.messages.Touch(), c.touches) << c.what;
}

using AdapterCacheTest = SandboxedTest;

TEST_F(AdapterCacheTest, TheCopyAnswersUntilDroppedAndFixedAnswersStayAhead) {
  SetFixedAdapters(std::nullopt);
  std::vector<AdapterAddress> system, answered;
  ASSERT_TRUE(ReadAdapterTable(system));
  EXPECT_TRUE(RefreshAdapterCache()) << "the first copy always differs from none";
  EXPECT_FALSE(RefreshAdapterCache()) << "nothing changed in between";
  ASSERT_TRUE(ReadAdapterTable(answered));
  EXPECT_EQ(answered.size(), system.size());
  EXPECT_EQ(AdapterTableHolds(system.front().Address), std::optional<bool>(true));
  EXPECT_EQ(AdapterTableHolds("203.0.113.7"), std::optional<bool>(false));

  // The copy made above still exists here, yet the fixed table answers first.
  SetFixedAdapters(SandboxAdapters());
  ASSERT_TRUE(ReadAdapterTable(answered));
  EXPECT_EQ(answered[1].Address, "192.0.2.10");
  EXPECT_FALSE(RefreshAdapterCache()) << "fixed answers do not change with the system";
  // The third answer of AdapterTableHolds: neither true nor false, but no value, because the table
  // itself is empty.
  SetFixedAdapters(TFixedAdapters{{}, {"192.0.2.20"}});
  EXPECT_EQ(AdapterTableHolds("192.0.2.20"), std::nullopt) << "an empty table cannot be read";
  DropAdapterCache();
}

TEST_F(AdapterCacheTest, TheWatchKeepsACopyWhileItExists) {
  SetFixedAdapters(std::nullopt);
  {
    TAdapterWatch watch;
    if (!watch.Watching()) GTEST_SKIP() << "no netlink route socket here";
    EXPECT_FALSE(RefreshAdapterCache()) << "the watch made its copy at its start";
  }
  // True means the refresh found no equal copy to compare with. The inner scope matters: the watch
  // must be destroyed before this call.
  EXPECT_TRUE(RefreshAdapterCache()) << "the copy went with the watch";
  DropAdapterCache();
}

}  // namespace
}  // namespace zul::test
