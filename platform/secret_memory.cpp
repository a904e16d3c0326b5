/*
 * Overwrites memory that held secrets before it is released or reused, for strings, for TSecret
 * and for malloc blocks. The string and block functions all end in WipeBytes.
 */
#include "platform/secret_memory.h"

#include <malloc.h>
#include <sodium.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace zul {

void WipeBytes(void* data, std::size_t size) {
  if (data && size > 0) sodium_memzero(data, size);
}

void WipeText(std::string& text) {
  // Grown to its capacity first, so the wipe covers the bytes past the end as well.
  text.resize(text.capacity());
  WipeBytes(text.data(), text.size());
  text.clear();
}

TSecret::TSecret(std::string&& text) : text_(std::move(text)) {
  WipeText(text);
}

TSecret::~TSecret() {
  WipeText(text_);
}

TSecret::TSecret(TSecret&& other) noexcept : text_(std::move(other.text_)) {
  // A short string is kept inside the object itself, so moving it copies the characters and leaves
  // them behind in other.
  WipeText(other.text_);
}

TSecret& TSecret::operator=(TSecret&& other) noexcept {
  if (this != &other) {
    WipeText(text_);
    text_ = std::move(other.text_);
    WipeText(other.text_);
  }
  return *this;
}

TSecret& TSecret::Append(std::string_view more) {
  // Growth is done by hand, as std::string would free the old buffer unwiped. With capacity 15, 10
  // characters and 10 more, 30 bytes are reserved.
  if (text_.size() + more.size() > text_.capacity()) {
    std::string larger;
    larger.reserve(std::max(2 * text_.capacity(), text_.size() + more.size()));
    larger = text_;
    WipeText(text_);
    text_.swap(larger);
  }
  text_.append(more);
  return *this;
}

void FreeWiped(void* block) {
  if (!block) return;
  WipeBytes(block, malloc_usable_size(block));
  std::free(block);
}

void* ReallocWiped(void* block, std::size_t size) {
  if (!block) return std::malloc(size);
  const std::size_t had = malloc_usable_size(block);
  if (size == 0) {
    FreeWiped(block);
    return nullptr;
  }
  void* moved = std::malloc(size);
  // As with realloc, the old block stays valid and unwiped when there is no memory.
  if (!moved) return nullptr;
  std::memcpy(moved, block, std::min(had, size));
  FreeWiped(block);
  return moved;
}

}  // namespace zul
