/*
 * Feeds whole reply bodies to ReadUpdateReply and compares the parsed lines, flattened by Read
 * into one string so that a complete result fits in a table row.
 */
#include "engine/update_reply.h"

#include <gtest/gtest.h>

namespace zul::test {
namespace {

// Name and code of every line, as "name=code" joined by "|".
std::string Read(const std::string& body) {
  std::string lines;
  for (const TReplyLine& line : ReadUpdateReply(body))
    lines += (lines.empty() ? "" : "|") + line.Name + "=" + std::to_string(line.Code);
  return lines;
}

TEST(UpdateReplyTest, SplitsAtEveryLineEndAndReadsNameAndCode) {
  // At most two digits are read, so d:123 gives 12, and -1 means no code. A final line end adds no
  // empty line.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"a:1", "a=1"},
      {"a:1\r\nb: 0\nc:12\rd:123\r\n", "a=1|b=0|c=12|d=12"},
      {"a:1\n\r\nb:2", "a=1|=-1|b=2"},
      {"a:1\n\nb:2\r\r", "a=1|=-1|b=2|=-1"},
      {"no code here\ng1:11", "=-1|g1=11"},
      {"x=3\na:b=3\n:5", "=3|a=-1|=5"},
      {std::string("a\0b:1\nc:", 9), std::string("a\0b=1|c=-1", 10)},
  };
  for (const auto& [body, lines] : cases) EXPECT_EQ(Read(body), lines) << body;
}

}  // namespace
}  // namespace zul::test
