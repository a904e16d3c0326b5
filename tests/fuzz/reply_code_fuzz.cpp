// libFuzzer target for ParseReplyCode, which reads every reply line of the update server. Seeds
// in tests/fuzz/corpus/reply_code; the README shows a run.
#include "foundation/reply_codes.h"
#include "tests/fuzz/fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>

using zul::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int code = zul::ParseReplyCode(text);
  Check(code >= -1 && code <= 99);
  // Blanks and line ends around a line change nothing.
  Check(zul::ParseReplyCode(" \t" + text + "\r\n") == code);
  return 0;
}
