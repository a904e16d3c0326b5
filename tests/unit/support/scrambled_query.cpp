/*
 * Recovers the plain query by undoing the scrambling steps: Base64, then the XOR with the settings
 * key, then the reversed order of the characters.
 */
#include "tests/unit/support/scrambled_query.h"

#include "foundation/encodings.h"
#include "foundation/globals.h"

#include <algorithm>

namespace zul::test {

std::string ScrambledQuery(const std::string& url) {
  const std::string marker = "?request=";
  const auto at = url.find(marker);
  if (at == std::string::npos) return "(not scrambled) " + url;
  std::string query =
      XorWithKey(Base64Decode(url.substr(at + marker.size())), Globals->ScrambleKey());
  std::reverse(query.begin(), query.end());
  return query;
}

}  // namespace zul::test
