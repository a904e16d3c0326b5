/*
 * Checks splitting a command text into words by shell quoting rules, without expansion, and
 * quoting a word so that it splits back into itself. An unclosed quote gives no result at all,
 * which differs from the empty list that blank text gives.
 */
#include "platform/shell_words.h"

#include <gtest/gtest.h>

namespace zul::test {
namespace {

using Words = std::vector<std::string>;

TEST(ShellWordsTest, SplitsAsAShellDoesWithoutExpanding) {
  // Quoted and bare pieces that touch form one word, so a'b c'd"e f"g gives "ab cde fg". A pair of
  // quotes alone is an empty word, a backslash before a line break vanishes with it, and one at
  // the very end stays.
  const struct {
    const char* text;
    Words words;
  } cases[] = {
      {"", {}},
      {" \t\n ", {}},
      {"  a b\tc\nd  ", {"a", "b", "c", "d"}},
      {"-c 'echo %IP'", {"-c", "echo %IP"}},
      {"'' \"\" x ''", {"", "", "x", ""}},
      {"a'b c'd\"e f\"g", {"ab cde fg"}},
      {"'it'\\''s'", {"it's"}},
      {"'a\\' \"a\\b\"", {"a\\", "a\\b"}},
      {"\"say \\\"hi\\\"\" \"\\$HOME \\` \\\\\"", {"say \"hi\"", "$HOME ` \\"}},
      {"a\\ b \\' \\\\", {"a b", "'", "\\"}},
      {"a\\\nb \"c\\\nd\" \\\n", {"ab", "cd"}},
      {"x\\", {"x\\"}},
      {"$HOME * ~ #c ; | && `id` > y", {"$HOME", "*", "~", "#c", ";", "|", "&&", "`id`", ">", "y"}},
      {"'多 字' 通知", {"多 字", "通知"}},
  };
  for (const auto& c : cases) {
    const auto words = SplitShellWords(c.text);
    ASSERT_TRUE(words.has_value()) << c.text;
    EXPECT_EQ(*words, c.words) << c.text;
  }
}

TEST(ShellWordsTest, AQuotedWordReadsBackUnchanged) {
  for (const char* word :
       {"", "plain", "a b", "it's", "''", "$HOME `id` \"x\" \\ *", "a\nb", "-rf", "多 字"}) {
    // Quoting the word twice shows that it ends where it should, even when it is empty.
    const auto words = SplitShellWords(ShellQuote(word) + " " + ShellQuote(word));
    ASSERT_TRUE(words.has_value()) << word;
    EXPECT_EQ(*words, Words({word, word})) << word;
  }
}

TEST(ShellWordsTest, AQuoteThatIsNeverClosedGivesNoWords) {
  // In the last text the third quote opens a new string, and the complete word "ok" before it is
  // not returned either.
  for (const char* text : {"'open", "a \"open", "\"a\\\"", "ok 'x'y'"})
    EXPECT_FALSE(SplitShellWords(text).has_value()) << text;
}

}  // namespace
}  // namespace zul::test
