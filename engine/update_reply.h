#pragma once

#include <string>
#include <vector>

namespace zul {

// One line of an update reply: the name of a host or group, the text before the line's first
// ":" (empty when it has none), and the reply code that ParseReplyCode reads from the line.
struct TReplyLine {
  std::string Name;
  int Code = -1;
};

// The lines of an update reply in order. Lines end at CR, LF or CR LF; a break at the very end
// adds no empty line. The body comes from the server and may hold any bytes.
std::vector<TReplyLine> ReadUpdateReply(const std::string& body);

}  // namespace zul
