// libFuzzer target for Base64Decode, which reads stored passwords of the old form: any text in,
// never a failure. Seeds in tests/fuzz/corpus/base64; the README shows a run.
#include "foundation/encodings.h"
#include "tests/fuzz/fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>

using zul::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string decoded = zul::Base64Decode(text);
  // Four characters give at most three bytes.
  Check(decoded.size() <= size / 4 * 3 + 2);
  // What it decodes encodes and decodes to itself, and any bytes survive the round trip.
  Check(zul::Base64Decode(zul::Base64Encode(decoded)) == decoded);
  const std::string encoded = zul::Base64Encode(text);
  Check(encoded.size() == (size + 2) / 3 * 4);
  Check(zul::Base64Decode(encoded) == text);
  return 0;
}
