#include "platform/window_identity.h"

#include "platform/paths.h"
#include "platform/process_identity.h"
#include "platform/window_wire.h"

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <mutex>
#include <optional>

namespace zul {
namespace {

using wire::TDeadline;
using wire::TWindowPlace;

std::atomic<int64_t>& SendLimitMs() {
  static std::atomic<int64_t> limit{kDefaultWindowSendLimit.count()};
  return limit;
}

std::string PercentEncode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

bool ParseUid(const char* text, uid_t& uid) {
  if (!*text) return false;
  unsigned long value = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + static_cast<unsigned long>(*p - '0');
    if (value > 0xFFFFFFFFul) return false;
  }
  uid = static_cast<uid_t>(value);
  return true;
}

std::mutex& UserRuntimeRootMutex() {
  static std::mutex mutex;
  return mutex;
}

std::optional<std::string>& UserRuntimeRootHook() {
  static std::optional<std::string> folder;
  return folder;
}

// The folder of every user's runtime folder that AllDesktops looks in, if any. A process whose
// runtime folder is set (a sandbox) keeps out of the real users' folders, unless it names the
// folder that stands in for them.
std::optional<std::string> UserRuntimeRoot() {
  std::lock_guard<std::mutex> lock(UserRuntimeRootMutex());
  if (UserRuntimeRootHook()) return UserRuntimeRootHook();
  if (!RunsAsRoot()) return std::nullopt;
  const std::string overridden = UserRuntimeRootOverride();
  if (!overridden.empty()) return overridden;
  if (!RuntimeDirOverridden()) return std::string("/run/user");
  return std::nullopt;
}

// Runtime folders of every logged-in user, each with the uid that must own it.
std::vector<std::pair<std::string, uid_t>> UserRuntimeDirs(const std::string& root) {
  std::vector<std::pair<std::string, uid_t>> dirs;
  DIR* run = opendir(root.c_str());
  if (!run) return dirs;
  while (dirent* entry = readdir(run)) {
    uid_t uid = 0;
    if (ParseUid(entry->d_name, uid)) {
      dirs.emplace_back(root + "/" + entry->d_name + "/tovira-zul", uid);
    }
  }
  closedir(run);
  return dirs;
}

// The runtime folders a search looks in, each with the uid that must own it.
std::vector<std::pair<std::string, uid_t>> SearchDirs(const std::optional<std::string>& root) {
  std::vector<std::pair<std::string, uid_t>> dirs{{RuntimeDir(), EffectiveUserId()}};
  if (root) {
    for (auto& dir : UserRuntimeDirs(*root)) {
      if (dir.first != dirs.front().first) dirs.push_back(std::move(dir));
    }
  }
  return dirs;
}

std::optional<std::string> SearchRoot(WindowSearch where) {
  return where == WindowSearch::AllDesktops ? UserRuntimeRoot() : std::nullopt;
}

std::vector<TWindowPlace> SearchPlaces(const std::string& windowClass, const std::string& caption,
                                       WindowSearch where) {
  std::vector<TWindowPlace> places;
  const std::string name = WindowSocketName(windowClass, caption);
  for (const auto& [dir, owner] : SearchDirs(SearchRoot(where))) {
    // A folder that others could write to may hold a planted socket: it holds no window.
    if (RuntimeDirIsPrivate(dir, owner)) places.push_back({dir + "/" + name, owner});
  }
  return places;
}

// Waits, until the deadline at most, for the socket to be ready for events.
bool PollUntil(int fd, short events, const TDeadline& deadline) {
  for (;;) {
    const int left = deadline.LeftMs();
    if (left <= 0) return false;
    pollfd entry{fd, events, 0};
    const int ready = poll(&entry, 1, left);
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

// Moves size bytes with step (a send or a receive of what is left after done bytes), waiting
// for the socket to be ready for events whenever it is not, all within the deadline.
template <typename Step>
bool TransferAll(int fd, size_t size, short events, const TDeadline& deadline, Step step) {
  for (size_t done = 0; done < size;) {
    const ssize_t n = step(done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      if (!PollUntil(fd, events, deadline)) return false;
      continue;
    }
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool SendTo(const TWindowPlace& place, const wire::TRequest& request, intptr_t& result) {
  const TDeadline deadline(WindowSendLimit());
  const int fd = wire::ConnectToWindow(place, &deadline);
  if (fd < 0) return false;
  char bytes[wire::kRequestSize];
  wire::EncodeRequest(request, bytes);
  int64_t answer = 0;
  char* reply = reinterpret_cast<char*>(&answer);
  const bool answered =
      TransferAll(
          fd, sizeof bytes, POLLOUT, deadline,
          [&](size_t done) { return send(fd, bytes + done, sizeof bytes - done, MSG_NOSIGNAL); }) &&
      TransferAll(fd, wire::kReplySize, POLLIN, deadline,
                  [&](size_t done) { return recv(fd, reply + done, wire::kReplySize - done, 0); });
  close(fd);
  if (answered) result = static_cast<intptr_t>(answer);
  return answered;
}

}  // namespace

std::vector<std::string> WindowSearchFolders(WindowSearch where) {
  const std::optional<std::string> root = SearchRoot(where);
  std::vector<std::string> folders;
  for (auto& dir : SearchDirs(root)) folders.push_back(std::move(dir.first));
  if (root) folders.push_back(*root);
  return folders;
}

std::string WindowSocketName(const std::string& windowClass, const std::string& caption) {
  return PercentEncode(windowClass) + "+" + PercentEncode(caption);
}

bool FindZulWindow(const std::string& windowClass, const std::string& caption, WindowSearch where) {
  for (const TWindowPlace& place : SearchPlaces(windowClass, caption, where)) {
    const int fd = wire::ConnectToWindow(place, nullptr);
    if (fd >= 0) {
      close(fd);
      return true;
    }
  }
  return false;
}

bool SendZulMessage(const std::string& windowClass, const std::string& caption, uint32_t message,
                    intptr_t wParam, intptr_t lParam, intptr_t* result, WindowSearch where) {
  const wire::TRequest request{message, wParam, lParam};
  bool any = false;
  for (const TWindowPlace& place : SearchPlaces(windowClass, caption, where)) {
    intptr_t answer = 0;
    if (SendTo(place, request, answer)) {
      any = true;
      if (result) *result = answer;
    }
  }
  return any;
}

std::chrono::milliseconds WindowSendLimit() {
  return std::chrono::milliseconds(SendLimitMs().load());
}

void SetWindowSendLimit(std::chrono::milliseconds limit) {
  // Never zero, which would leave no time for the exchange at all.
  SendLimitMs() = std::max<int64_t>(1, limit.count());
}

void SetUserRuntimeRoot(std::optional<std::string> folder) {
  std::lock_guard<std::mutex> lock(UserRuntimeRootMutex());
  UserRuntimeRootHook() = std::move(folder);
}

bool ListenerAccepts(uid_t peer, uid_t self) {
  return peer == self || peer == 0;
}

bool RuntimeDirIsPrivate(const std::string& path, uid_t owner) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == owner &&
         (info.st_mode & 077) == 0;
}

}  // namespace zul
