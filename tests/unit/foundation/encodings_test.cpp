/*
 * Checks the text conversions that a request goes through, which are escaping, XOR with a repeated
 * key and Base64, both singly and joined in ScrambleRequest, against fixed results and by undoing
 * them.
 */
#include "foundation/encodings.h"

#include "foundation/constants.h"

#include <gtest/gtest.h>

#include <utility>

namespace zul {
namespace {

using Pair = std::pair<std::string, std::string>;

// The result is not scanned again: the % of p%20w becomes %25, which gives p%2520w. Characters
// outside the 17 pass unchanged, control and non-ASCII bytes included.
TEST(UrlEscapeTest, EscapesExactlyTheSeventeenCharactersOnce) {
  const Pair cases[] = {
      {"% ~!@#$^&*()+`=[]", "%25%20%7E%21%40%23%24%5E%26%2A%28%29%2B%60%3D%5B%5D"},
      {"p%20w", "p%2520w"},
      {"%%", "%25%25"},
      {"aZ09/?.-:;,'\"<>{}|\\_\t\r\n\x7f\x80\xa4\xa4\xff",
       "aZ09/?.-:;,'\"<>{}|\\_\t\r\n\x7f\x80\xa4\xa4\xff"},
      {"", ""},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(UrlEscape(text), escaped) << text;
}

TEST(XorWithKeyTest, RepeatsTheKeyFromItsFirstByteAndUndoesItself) {
  const std::string key = kDefaultScrambleKey;
  ASSERT_EQ(key.size(), 47u);
  EXPECT_EQ(XorWithKey("", key), "");

  // 100 bytes are more than twice the 47 of the key, so byte 47 meets the first key byte again.
  const std::string text(100, 'a');
  const std::string mixed = XorWithKey(text, key);
  ASSERT_EQ(mixed.size(), text.size());
  EXPECT_EQ(mixed[0], static_cast<char>('a' ^ key[0]));
  EXPECT_EQ(mixed[46], static_cast<char>('a' ^ key[46]));
  EXPECT_EQ(mixed[47], static_cast<char>('a' ^ key[0]));
  EXPECT_EQ(XorWithKey(mixed, key), text);

  // Equal bytes give zero bytes, which stay part of the result.
  EXPECT_EQ(XorWithKey("abc", "abc"), std::string(3, '\0'));
}

// The part after the first ? is reversed, mixed with the key and put in Base64 as the request
// parameter; a later ? belongs to that part. A text without ? is taken whole.
TEST(ScrambleRequestTest, ScramblesTheReversedQueryAfterTheFirstQuestionMark) {
  const Pair cases[] = {
      {"http://127.0.0.1:8245/zulupdate.php?username=a@b.test&pass=p%25w&hosts=h1|h2",
       "http://127.0.0.1:8245/zulupdate.php?request="
       "HTEwU1FpCzklHT0fE3l0Fz1ZJCM0SEkdPS8wbycCLm0uVVMKBT9CMw=="},
      {"http://h/x?a=1?b=2", "http://h/x?request=HWQuXQhpGQ=="},
      {"http://h/x?", "http://h/x?request="},
      {"username=a", "request=TmQpD1g6CiglBw=="},
  };
  for (const auto& [url, scrambled] : cases)
    EXPECT_EQ(ScrambleRequest(url, kDefaultScrambleKey), scrambled) << url;
}

TEST(Base64Test, EncodesWithPaddingAndNoLineBreaks) {
  const Pair cases[] = {
      {"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {std::string("\0\xff\xfe", 3), "AP/+"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(Base64Encode(bytes), text) << bytes;

  std::string long_input;
  // These three bytes encode as ++++, so 60 bytes give 80 characters, enough to show a line break
  // at the usual 76.
  for (int i = 0; i < 20; ++i) long_input += "\xfb\xef\xbe";
  EXPECT_EQ(Base64Encode(long_input), std::string(80, '+'));
}

TEST(Base64Test, DecodesWhatItCanAndDropsEveryOtherCharacter) {
  // A lone last character holds 6 bits and gives no byte. The 12 bits of Zn give 01100110, which
  // is f, and the other four are dropped.
  const Pair cases[] = {
      {"Zm9vYmE=", "fooba"},
      {"Zm9vYmE", "fooba"},
      {" Zm9v\r\nYm\tE= ", "fooba"},
      {"Z=m*9v", "foo"},
      {"Zg", "f"},
      {"Zn", "f"},  // leftover low bits need not be zero
      {"Z", ""},
      {"Zm9vY", "foo"},
      {"====", ""},
      {"", ""},
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(Base64Decode(text), bytes) << text;
}

TEST(Base64Test, DecodingUndoesEncodingForEveryByteAndLength) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // The steps grow: 0, 1, 2, 3, 4, 6, 8, 11 and on up to 231, which includes all three padding
  // cases.
  for (size_t length = 0; length <= all.size(); length += 1 + length / 4) {
    std::string bytes = all.substr(all.size() - length);
    EXPECT_EQ(Base64Decode(Base64Encode(bytes)), bytes) << length;
  }
}

}  // namespace
}  // namespace zul
