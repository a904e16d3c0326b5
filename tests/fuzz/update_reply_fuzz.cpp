// libFuzzer target for the reader of update replies, whose body the update server sends. Seeds
// in tests/fuzz/corpus/update_reply; the README shows a run.
#include "engine/update_reply.h"
#include "foundation/reply_codes.h"
#include "tests/fuzz/fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>

using zul::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  const auto lines = zul::ReadUpdateReply(body);
  std::size_t breaks = 0;
  for (char c : body) breaks += c == '\r' || c == '\n';
  Check(lines.size() <= breaks + 1);
  std::size_t names = 0;
  for (const zul::TReplyLine& line : lines) {
    Check(line.Code >= -1 && line.Code <= 99);
    Check(line.Name.find_first_of(":\r\n") == std::string::npos);
    names += line.Name.size();
  }
  Check(names <= size);
  // A body of one line reads as that line does on its own.
  if (breaks == 0 && size > 0)
    Check(lines.size() == 1 && lines[0].Code == zul::ParseReplyCode(body));
  return 0;
}
