#include "platform/trusted_module.h"

#include "platform/process_identity.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace zul {
namespace {

constexpr mode_t kWritableByOthers = S_IWGRP | S_IWOTH;

// The reason why an entry of the path cannot be trusted; empty when it can. An entry that does
// not exist is left to dlopen to report.
std::string Distrust(const std::string& path, bool upperFolder) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return errno == ENOENT ? "" : std::strerror(errno);
  if (info.st_uid != 0 && info.st_uid != EffectiveUserId()) {
    return "it belongs to another user";
  }
  const bool stickyFolder = S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX);
  if ((info.st_mode & kWritableByOthers) && !(upperFolder && stickyFolder)) {
    return "others may write to it";
  }
  return "";
}

std::string Parent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// The path with symbolic links resolved, so that what is checked is what dlopen opens; the path
// as given when it cannot be resolved (a missing file, reported by dlopen).
std::string Resolved(const std::string& path) {
  char buffer[PATH_MAX];
  if (realpath(path.c_str(), buffer)) return buffer;
  const std::string folder = Parent(path);
  if (folder != path && realpath(folder.c_str(), buffer)) {
    return std::string(buffer) + path.substr(path.rfind('/'));
  }
  return path;
}

bool Trusted(const std::string& path, std::string& error) {
  std::string entry = Resolved(path);
  for (int depth = 0;; ++depth) {
    const std::string reason = Distrust(entry, depth >= 2);
    if (!reason.empty()) {
      error = "refusing to load " + path + ": " + entry + ": " + reason;
      return false;
    }
    if (entry == "/") return true;
    entry = Parent(entry);
  }
}

}  // namespace

void* LoadTrustedModule(const std::string& path, std::string& error) {
  if (path.empty() || path.front() != '/') {
    error = "refusing to load " + path + ": not an absolute path";
    return nullptr;
  }
  if (!Trusted(path, error)) return nullptr;
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) error = "cannot load " + path + ": " + dlerror();
  return module;
}

void* ModuleSymbol(void* module, const std::string& path, const char* name, std::string& error) {
  dlerror();
  void* symbol = dlsym(module, name);
  if (!symbol) {
    const char* cause = dlerror();
    error = "cannot load " + path + ": " + (cause ? cause : std::string(name) + " is null");
  }
  return symbol;
}

}  // namespace zul
