/*
 * Splits an update reply into lines in one pass over its bytes and reads a name and a code from
 * each.
 */
#include "engine/update_reply.h"

#include "foundation/reply_codes.h"

namespace zul {
namespace {

TReplyLine ReadLine(const std::string& line) {
  const auto colon = line.find(':');
  return {colon == std::string::npos ? std::string() : line.substr(0, colon), ParseReplyCode(line)};
}

}  // namespace

std::vector<TReplyLine> ReadUpdateReply(const std::string& body) {
  std::vector<TReplyLine> lines;
  std::string line;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c != '\r' && c != '\n') {
      line += c;
      continue;
    }
    // CR LF counts as one break, so "a:1", CR LF, CR LF, "b:0" gives three entries, the middle one
    // with an empty name.
    if (c == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ++i;
    lines.push_back(ReadLine(line));
    line.clear();
  }
  if (!line.empty()) lines.push_back(ReadLine(line));
  return lines;
}

}  // namespace zul
