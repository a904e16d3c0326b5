#pragma once

#include <cstddef>
#include <string>

namespace zul {

// Byte-string encodings of the wire protocol. None of them fails.

std::string UrlEscape(const std::string& text);
// key must not be empty.
std::string XorWithKey(const std::string& text, const std::string& key);
std::string ScrambleRequest(const std::string& url, const std::string& key);
std::string Base64Encode(const std::string& bytes);
// The length of Base64Encode's result for that many bytes.
std::size_t Base64EncodedSize(std::size_t bytes);
std::string Base64Decode(const std::string& text);

}  // namespace zul
