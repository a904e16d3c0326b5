#include "platform/secrets.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/secret_memory.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>

namespace zul {
namespace {

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

constexpr const char* kKeyFile = "/secret.key";
constexpr size_t kOverhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;

bool SodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Wipes the key when it goes out of scope.
struct KeyHolder {
  Key key{};
  ~KeyHolder() { sodium_memzero(key.data(), key.size()); }
};

std::string ReadProblem(int cause) {
  switch (cause) {
    case ENOENT:
      return "is missing";
    case ELOOP:
      return "is refused: it is a symbolic link";
    case EINVAL:
      return "is refused: it is not a regular file";
    case EFBIG:
      return "is refused: it is longer than " + std::to_string(crypto_secretbox_KEYBYTES) +
             " bytes";
    default:
      return std::string("cannot be read: ") + std::strerror(cause);
  }
}

std::string ModeProblem(unsigned mode) {
  char octal[12];  // room for any unsigned in octal, so -O2 sees no truncation
  std::snprintf(octal, sizeof octal, "%04o", mode);
  return std::string("is refused: mode ") + octal + " grants more than read and write to its owner";
}

// A key file is used only when it is a regular file of exactly the key's size that nobody but
// its owner can read or write. Returns why it is not used ("key file PATH is ..."), or empty
// when the key was loaded.
std::string LoadKey(const std::string& path, Key& key) {
  std::string content;
  unsigned mode = 0;
  std::string problem;
  if (!ReadFile(path, content, key.size(), &mode)) {
    problem = ReadProblem(errno);
  } else if ((mode & 0177) != 0) {
    problem = ModeProblem(mode);
  } else if (content.size() != key.size()) {
    problem = "is refused: it holds " + std::to_string(content.size()) + " bytes, not " +
              std::to_string(key.size());
  } else {
    std::copy(content.begin(), content.end(), key.begin());
  }
  sodium_memzero(content.data(), content.size());
  return problem.empty() ? problem : "key file " + path + " " + problem;
}

// The temporaries of a key creation that crashed hold a key of their own; they go at the first
// use of the folder in each process.
void RemoveStaleKeysOnce(const std::string& path) {
  static std::mutex lock;
  static std::set<std::string> done;
  const std::lock_guard<std::mutex> hold(lock);
  if (done.insert(path).second) RemoveStaleTemporaries(path);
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
bool KeyFor(const std::string& keyDir, bool create, Key& key, std::string& problem) {
  if (!SodiumReady()) {
    problem = "the sealing library cannot start";
    return false;
  }
  const std::string path = keyDir + kKeyFile;
  RemoveStaleKeysOnce(path);
  problem = LoadKey(path, key);
  if (problem.empty() || !create) return problem.empty();
  if (!CreateKey(keyDir, path)) {
    problem = "key file " + path + " cannot be made: " + std::strerror(errno);
    return false;
  }
  problem = LoadKey(path, key);
  return problem.empty();
}

bool Seal(const std::string& plain, const std::string& keyDir, std::string& sealed,
          std::string& problem) {
  KeyHolder holder;
  if (!KeyFor(keyDir, true, holder.key, problem)) return false;
  std::string out(kOverhead + plain.size(), '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(out.data());
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce,
                        holder.key.data());
  sealed = std::move(out);
  return true;
}

bool OpenBox(const std::string& sealed, const Key& key, std::string& plain) {
  if (sealed.size() < kOverhead) return false;
  const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
  std::string out(sealed.size() - kOverhead, '\0');
  if (crypto_secretbox_open_easy(
          reinterpret_cast<unsigned char*>(out.data()), nonce + crypto_secretbox_NONCEBYTES,
          sealed.size() - crypto_secretbox_NONCEBYTES, nonce, key.data()) != 0)
    return false;
  plain = std::move(out);
  WipeText(out);
  return true;
}

bool Open(const std::string& sealed, const std::string& keyDir, std::string& plain,
          std::string& problem) {
  KeyHolder holder;
  if (!KeyFor(keyDir, false, holder.key, problem)) return false;
  if (OpenBox(sealed, holder.key, plain)) return true;
  problem = "a sealed value does not open with key file " + keyDir + kKeyFile +
            ": it is damaged or was sealed with another key";
  return false;
}

}  // namespace

bool ProtectSecret(const std::string& plain, const std::string& keyDir, std::string& sealed,
                   std::string* problem) {
  std::string reason;
  const bool sealedNow = Seal(plain, keyDir, sealed, reason);
  if (problem) *problem = reason;
  return sealedNow;
}

bool UnprotectSecret(const std::string& sealed, const std::string& keyDir, std::string& plain,
                     std::string* problem) {
  std::string reason;
  const bool opened = Open(sealed, keyDir, plain, reason);
  if (problem) *problem = reason;
  return opened;
}

}  // namespace zul
