/*
 * Checks that secrets leave no readable bytes in the memory they used. The string tests look at a
 * buffer up to its capacity after a wipe or a move, so bytes past the current length count too.
 * The other two check that text and blocks keep their contents while they grow.
 */
#include "platform/secret_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zul {
namespace {

// Every byte of the buffer the text owns, up to its capacity, is zero.
bool BufferIsZero(const std::string& text) {
  const char* data = text.data();
  return std::all_of(data, data + text.capacity(), [](char c) { return c == '\0'; });
}

TEST(SecretMemoryTest, WipeTextZeroesTheWholeBufferBeyondTheEnd) {
  // Common string implementations hold the short text inside the object and the 200 characters on
  // the heap, so both kinds of storage are tried.
  for (const std::string& secret : {std::string("short"), std::string(200, 's')}) {
    std::string text = secret;
    text.resize(text.size() / 2);  // the second half stays in the buffer
    const char* buffer = text.data();
    WipeText(text);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(text.data(), buffer) << "the buffer stays";
    EXPECT_TRUE(BufferIsZero(text)) << secret.size();
  }
}

TEST(SecretMemoryTest, ASecretMovedAwayLeavesNothingBehind) {
  for (const std::string& plain : {std::string("pw"), std::string(100, 'p')}) {
    // The inner copy leaves plain intact for the comparisons below.
    TSecret from{std::string(plain)};
    TSecret to(std::move(from));
    EXPECT_EQ(to.Text(), plain);
    EXPECT_TRUE(from.Text().empty());
    EXPECT_TRUE(BufferIsZero(from.Text())) << plain.size();

    TSecret assigned;
    assigned = std::move(to);
    EXPECT_EQ(assigned.Text(), plain);
    EXPECT_TRUE(BufferIsZero(to.Text())) << plain.size();
  }
}

TEST(SecretMemoryTest, AppendKeepsTheTextWhileItGrows) {
  TSecret url(std::string("http://127.0.0.1/zulupdate.php?username=a&pass="));
  std::string expected = url.Text();
  for (int i = 0; i < 50; ++i) {
    url.Append("p4ss");
    expected += "p4ss";
  }
  EXPECT_EQ(url.Text(), expected);
}

TEST(SecretMemoryTest, TheWipingAllocatorKeepsTheBytesAcrossARealloc) {
  char* block = static_cast<char*>(ReallocWiped(nullptr, 8));
  ASSERT_TRUE(block);
  // Seven characters and the closing zero fill the 8-byte block exactly, so the comparison after
  // the move to 4096 bytes needs each of them.
  std::memcpy(block, "secret!", 8);
  block = static_cast<char*>(ReallocWiped(block, 4096));
  ASSERT_TRUE(block);
  EXPECT_STREQ(block, "secret!");
  FreeWiped(block);
  FreeWiped(nullptr);
}

}  // namespace
}  // namespace zul
