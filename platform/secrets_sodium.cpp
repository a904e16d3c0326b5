#include "platform/secrets.h"

#include "platform/files.h"
#include "platform/paths.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>
#include <utility>

namespace zul {
namespace {

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

constexpr const char* kKeyFile = "/secret.key";

bool SodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Wipes the key when it goes out of scope.
struct KeyHolder {
  Key key{};
  ~KeyHolder() { sodium_memzero(key.data(), key.size()); }
};

// A key file is used only when it is a regular file of exactly the key's size that nobody but
// its owner can read or write.
bool LoadKey(const std::string& path, Key& key) {
  std::string content;
  unsigned mode = 0;
  const bool ok = ReadFile(path, content, key.size(), &mode) && (mode & 0177) == 0 &&
                  content.size() == key.size();
  if (ok) std::copy(content.begin(), content.end(), key.begin());
  sodium_memzero(content.data(), content.size());
  return ok;
}

// The new key is complete on disk before its name appears, and the name is never replaced: of
// two processes that race, both end up using the one key that won.
bool CreateKey(const std::string& dir, const std::string& path) {
  if (!MakeDirectories(dir, 0700)) return false;
  KeyHolder fresh;
  randombytes_buf(fresh.key.data(), fresh.key.size());
  const std::string_view bytes(reinterpret_cast<const char*>(fresh.key.data()), fresh.key.size());
  return CreateNewFile(path, bytes, 0600) || errno == EEXIST;
}

// A key file that exists but cannot be used is never replaced: the blobs sealed with it would
// be lost. Creating over it fails, and so does the load after.
bool KeyFor(const std::string& keyDir, bool create, Key& key) {
  if (!SodiumReady()) return false;
  const std::string path = keyDir + kKeyFile;
  if (LoadKey(path, key)) return true;
  return create && CreateKey(keyDir, path) && LoadKey(path, key);
}

}  // namespace

bool ProtectSecret(const std::string& plain, const std::string& keyDir, std::string& sealed) {
  KeyHolder holder;
  if (!KeyFor(keyDir, true, holder.key)) return false;
  std::string out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(out.data());
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce,
                        holder.key.data());
  sealed = std::move(out);
  return true;
}

bool UnprotectSecret(const std::string& sealed, const std::string& keyDir, std::string& plain) {
  constexpr size_t kOverhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
  if (sealed.size() < kOverhead) return false;
  KeyHolder holder;
  if (!KeyFor(keyDir, false, holder.key)) return false;
  const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
  std::string out(sealed.size() - kOverhead, '\0');
  if (crypto_secretbox_open_easy(
          reinterpret_cast<unsigned char*>(out.data()), nonce + crypto_secretbox_NONCEBYTES,
          sealed.size() - crypto_secretbox_NONCEBYTES, nonce, holder.key.data()) != 0)
    return false;
  plain = std::move(out);
  return true;
}

}  // namespace zul
