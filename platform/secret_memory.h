#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zul {

// Passwords in the clear live only as long as they are used: every buffer that held one is
// overwritten with zeros before it is freed or reused, so that neither freed memory nor a core
// dump keeps a copy.

// Overwrites size bytes at data with zeros, in a way the compiler does not drop.
void WipeBytes(void* data, std::size_t size);

// Overwrites the whole buffer of text, its unused capacity included, and empties it. The
// buffer stays allocated.
void WipeText(std::string& text);

// Clear text of a secret, or of a text made from one (a request URL with the password): wiped
// when it is destroyed or moved from, and when it grows, the old buffer is wiped before it is
// freed. Move-only, so that no copy escapes unnoticed; Text() is for handing it on.
class TSecret {
 public:
  TSecret() = default;
  // Takes the text over and wipes the argument, whatever it kept of it.
  explicit TSecret(std::string&& text);
  ~TSecret();
  TSecret(TSecret&& other) noexcept;
  TSecret& operator=(TSecret&& other) noexcept;
  TSecret(const TSecret&) = delete;
  TSecret& operator=(const TSecret&) = delete;

  const std::string& Text() const { return text_; }
  TSecret& Append(std::string_view more);

 private:
  std::string text_;
};

// free(3) and realloc(3) for a library that holds secrets in its own allocations (libcurl's
// copies of the proxy password and of the request URL): the block is wiped before it is
// freed, and a block that realloc moves is wiped at its old place.
void FreeWiped(void* block);
void* ReallocWiped(void* block, std::size_t size);

}  // namespace zul
