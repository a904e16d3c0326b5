#include "foundation/encodings.h"

#include "platform/secret_memory.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace zul {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The escaped characters. Escaping them one after the other, "%" first, gives the same text as
// this single pass: what a step inserts is "%", digits and capital letters, and "%" has been
// handled before any step inserts one.
constexpr std::pair<char, const char*> kEscapes[] = {
    {'%', "%25"}, {' ', "%20"}, {'~', "%7E"}, {'!', "%21"}, {'@', "%40"}, {'#', "%23"},
    {'$', "%24"}, {'^', "%5E"}, {'&', "%26"}, {'*', "%2A"}, {'(', "%28"}, {')', "%29"},
    {'+', "%2B"}, {'`', "%60"}, {'=', "%3D"}, {'[', "%5B"}, {']', "%5D"},
};

const char* EscapeOf(char c) {
  for (const auto& [from, to] : kEscapes)
    if (from == c) return to;
  return nullptr;
}

// 6-bit value of each alphabet character, -1 for every other byte.
std::array<int, 256> DecodeTable() {
  std::array<int, 256> table{};
  table.fill(-1);
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
  return table;
}

}  // namespace

// The longest result is reserved at once: the buffer never moves and leaves no copy of a
// password behind.
std::string UrlEscape(const std::string& text) {
  std::string out;
  out.reserve(3 * text.size());
  for (char c : text) {
    const char* escape = EscapeOf(c);
    if (escape)
      out += escape;
    else
      out += c;
  }
  return out;
}

std::string XorWithKey(const std::string& text, const std::string& key) {
  if (key.empty()) return text;
  std::string out(text.size(), '\0');
  for (size_t i = 0; i < text.size(); ++i)
    out[i] = static_cast<char>(text[i] ^ key[i % key.size()]);
  return out;
}

// The query carries the password; each step's buffer is wiped once the next one is made.
std::string ScrambleRequest(const std::string& url, const std::string& key) {
  const size_t mark = url.find('?');
  const size_t start = mark == std::string::npos ? 0 : mark + 1;
  std::string reversed(url.rbegin(), url.rend() - static_cast<std::ptrdiff_t>(start));
  std::string scrambled = XorWithKey(reversed, key);
  WipeText(reversed);
  std::string encoded = Base64Encode(scrambled);
  WipeText(scrambled);
  std::string request = url.substr(0, start) + "request=";
  request += encoded;
  WipeText(encoded);
  return request;
}

std::size_t Base64EncodedSize(std::size_t bytes) {
  return (bytes + 2) / 3 * 4;
}

std::string Base64Encode(const std::string& bytes) {
  std::string out;
  out.reserve(Base64EncodedSize(bytes.size()));
  for (size_t i = 0; i < bytes.size(); i += 3) {
    size_t left = std::min<size_t>(3, bytes.size() - i);
    uint32_t group = 0;
    for (size_t j = 0; j < 3; ++j)
      group = (group << 8) | (j < left ? static_cast<unsigned char>(bytes[i + j]) : 0u);
    for (size_t j = 0; j < 4; ++j)
      out += j <= left ? kAlphabet[(group >> (18 - 6 * j)) & 0x3F] : '=';
  }
  return out;
}

std::string Base64Decode(const std::string& text) {
  static const std::array<int, 256> table = DecodeTable();
  std::string out;
  out.reserve(text.size() / 4 * 3 + 2);  // the most it can give: its buffer never moves
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    int value = table[static_cast<unsigned char>(c)];
    if (value < 0) continue;
    bits = (bits << 6) | static_cast<uint32_t>(value);
    if (++count == 4) {
      out += static_cast<char>((bits >> 16) & 0xFF);
      out += static_cast<char>((bits >> 8) & 0xFF);
      out += static_cast<char>(bits & 0xFF);
      bits = 0;
      count = 0;
    }
  }
  // A last group of two values gives one byte, of three values two; a lone value gives nothing.
  if (count >= 2) out += static_cast<char>((bits << (6 * (4 - count))) >> 16 & 0xFF);
  if (count == 3) out += static_cast<char>((bits << 6) >> 8 & 0xFF);
  return out;
}

}  // namespace zul
