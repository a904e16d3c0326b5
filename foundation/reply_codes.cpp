#include "foundation/reply_codes.h"

namespace zul {
namespace {

// Blanks, tabs, line ends and every other control character.
bool IsTrimmed(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

std::string Trim(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsTrimmed(text[begin])) ++begin;
  while (end > begin && IsTrimmed(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace

int ParseReplyCode(const std::string& text) {
  const std::string line = Trim(text);
  // The first ":" decides, even when an "=" stands before it.
  size_t separator = line.find(':');
  if (separator == std::string::npos) separator = line.find('=');
  if (separator == std::string::npos) return -1;
  const std::string digits = Trim(line.substr(separator + 1, 2));
  if (digits.empty()) return -1;
  int code = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    code = code * 10 + (c - '0');
  }
  return code;
}

}  // namespace zul
