#include "platform/secrets.h"

#include "platform/paths.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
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

bool ReadAll(int fd, unsigned char* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = read(fd, buffer + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const unsigned char* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, buffer + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// A key file is used only when it is a regular file of exactly the key's size that nobody but
// its owner can read or write.
bool LoadKey(const std::string& path, Key& key) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0177) == 0 &&
            info.st_size == static_cast<off_t>(key.size()) && ReadAll(fd, key.data(), key.size());
  close(fd);
  return ok;
}

// The new key is written in full to a private temporary file and then linked to its name, which
// fails when the name exists: of two processes that race, both end up using the one key that
// won, and nobody ever reads a half-written key file.
bool CreateKey(const std::string& dir, const std::string& path) {
  if (!MakeDirectories(dir, 0700)) return false;
  std::string temp = dir + "/.secret.key.XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  KeyHolder fresh;
  randombytes_buf(fresh.key.data(), fresh.key.size());
  bool written =
      fchmod(fd, 0600) == 0 && WriteAll(fd, fresh.key.data(), fresh.key.size()) && fsync(fd) == 0;
  close(fd);
  bool linked = written && (link(temp.c_str(), path.c_str()) == 0 || errno == EEXIST);
  unlink(temp.c_str());
  return linked;
}

bool KeyFor(const std::string& keyDir, bool create, Key& key) {
  if (!SodiumReady()) return false;
  const std::string path = keyDir + kKeyFile;
  if (LoadKey(path, key)) return true;
  if (!create || access(path.c_str(), F_OK) == 0 || errno != ENOENT) return false;
  return CreateKey(keyDir, path) && LoadKey(path, key);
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
