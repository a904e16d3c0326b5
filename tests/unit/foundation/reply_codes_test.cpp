/*
 * Runs ParseReplyCode over a table of texts and compares each number, with -1 for a text that
 * holds no usable code.
 */
#include "foundation/reply_codes.h"

#include <gtest/gtest.h>

#include <utility>

namespace zul {
namespace {

TEST(ParseReplyCodeTest, ReadsUpToTwoDigitsAfterTheFirstSeparator) {
  // A ':' wins over '=': "a=b:3" gives 3, but "a:b=3" gives -1. Two characters are looked at, so
  // "123" gives 12 and "1x" fails.
  const std::pair<std::string, int> cases[] = {
      {"host.example.test:1", 1},
      {"host.example.test:0", 0},
      {"host.example.test:12", 12},
      {"host.example.test:123", 12},
      {"host.example.test: 5", 5},
      {"host.example.test:5 \r\n", 5},
      {"\r\n\t host.example.test:99\r\n", 99},
      {"host.example.test:", -1},
      {"host.example.test:1x", -1},
      {"host.example.test:-1", -1},
      {"host.example.test: ", -1},
      {"a=3", 3},
      {"a:b=3", -1},
      {"a=b:3", 3},
      {"a:3=4", -1},
      {"7", -1},
      {"host1.example.test,group1|host2.example.test|", -1},
      {"", -1},
      {" \r\n", -1},
      {"h:\x01"
       "4",
       4},
      {"h:\xef\xbc\x91", -1},
  };
  for (const auto& [text, code] : cases) EXPECT_EQ(ParseReplyCode(text), code) << text;
}

}  // namespace
}  // namespace zul
