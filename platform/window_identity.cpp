#include "platform/window_identity.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process_identity.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>

namespace zul {
namespace {

// Request: message (4 bytes), wParam and lParam (8 bytes each), in host byte order, since both
// ends run on the same machine. Answer: the handler's result (8 bytes).
constexpr size_t kRequestSize = 4 + 8 + 8;
constexpr size_t kReplySize = 8;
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
  return std::nullopt;
}

// A socket path and the one user that must own its folder, its file and its listener.
struct WindowPlace {
  std::string path;
  uid_t owner = 0;
};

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

std::vector<WindowPlace> SearchPlaces(const std::string& windowClass, const std::string& caption,
                                      WindowSearch where) {
  std::vector<std::pair<std::string, uid_t>> dirs{{RuntimeDir(), EffectiveUserId()}};
  const std::optional<std::string> root =
      where == WindowSearch::AllDesktops ? UserRuntimeRoot() : std::nullopt;
  if (root) {
    for (auto& dir : UserRuntimeDirs(*root)) {
      if (dir.first != dirs.front().first) dirs.push_back(std::move(dir));
    }
  }
  std::vector<WindowPlace> places;
  const std::string name = WindowSocketName(windowClass, caption);
  for (const auto& [dir, owner] : dirs) {
    // A folder that others could write to may hold a planted socket: it holds no window.
    if (RuntimeDirIsPrivate(dir, owner)) places.push_back({dir + "/" + name, owner});
  }
  return places;
}

// The end of an exchange. Each step of it waits only for what is left.
class TDeadline {
 public:
  explicit TDeadline(std::chrono::milliseconds limit)
      : end_(std::chrono::steady_clock::now() + limit) {}

  // Sets the socket time-out (SO_SNDTIMEO or SO_RCVTIMEO) to what is left; false when nothing
  // is (a zero time-out would mean none at all).
  bool Arm(int fd, int option) const {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
        end_ - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    const timeval limit{static_cast<time_t>(left.count() / 1000000),
                        static_cast<suseconds_t>(left.count() % 1000000)};
    return setsockopt(fd, SOL_SOCKET, option, &limit, sizeof limit) == 0;
  }

 private:
  std::chrono::steady_clock::time_point end_;
};

bool PeerUid(int fd, uid_t& uid) {
  ucred cred{};
  socklen_t size = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) return false;
  uid = cred.uid;
  return true;
}

bool WriteAll(int fd, const char* data, size_t size, const TDeadline& deadline) {
  while (size > 0) {
    if (!deadline.Arm(fd, SO_SNDTIMEO)) return false;
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, char* data, size_t size, const TDeadline& deadline) {
  while (size > 0) {
    if (!deadline.Arm(fd, SO_RCVTIMEO)) return false;
    ssize_t n = recv(fd, data, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool SocketFileOwnedBy(const std::string& path, uid_t owner) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == owner;
}

// A socket connected to the window at the place, when the place's user owns the socket file and
// the listener; else -1. With a deadline the connect waits, until then, for a listener whose
// queue is full; without one it does not wait at all.
int ConnectToWindow(const WindowPlace& place, const TDeadline* deadline) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (place.path.size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, place.path.c_str(), place.path.size() + 1);
  if (!SocketFileOwnedBy(place.path, place.owner)) return -1;

  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (deadline ? 0 : SOCK_NONBLOCK), 0);
  if (fd < 0) return -1;
  uid_t peer = 0;
  if ((deadline && !deadline->Arm(fd, SO_SNDTIMEO)) ||
      connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      !PeerUid(fd, peer) || peer != place.owner) {
    close(fd);
    return -1;
  }
  return fd;
}

bool SendTo(const WindowPlace& place, uint32_t message, intptr_t wParam, intptr_t lParam,
            intptr_t& result) {
  const TDeadline deadline(WindowSendLimit());
  int fd = ConnectToWindow(place, &deadline);
  if (fd < 0) return false;
  char request[kRequestSize];
  int64_t w = wParam, l = lParam;
  std::memcpy(request, &message, 4);
  std::memcpy(request + 4, &w, 8);
  std::memcpy(request + 12, &l, 8);
  char reply[kReplySize];
  bool answered =
      WriteAll(fd, request, sizeof request, deadline) && ReadAll(fd, reply, sizeof reply, deadline);
  close(fd);
  if (!answered) return false;
  int64_t value = 0;
  std::memcpy(&value, reply, 8);
  result = static_cast<intptr_t>(value);
  return true;
}

void Drop(QLocalSocket* socket) {
  socket->abort();
  socket->deleteLater();
}

bool EnsurePrivateDir(const std::string& dir, std::string& error) {
  if (!MakeDirectories(dir, 0700)) {
    error = "cannot create the runtime folder " + dir + ": " + std::strerror(errno);
    return false;
  }
  if (!RuntimeDirIsPrivate(dir, EffectiveUserId())) {
    error = "the runtime folder " + dir + " belongs to another user or is open to others";
    return false;
  }
  return true;
}

}  // namespace

std::string WindowSocketName(const std::string& windowClass, const std::string& caption) {
  return PercentEncode(windowClass) + "+" + PercentEncode(caption);
}

bool FindZulWindow(const std::string& windowClass, const std::string& caption, WindowSearch where) {
  for (const WindowPlace& place : SearchPlaces(windowClass, caption, where)) {
    int fd = ConnectToWindow(place, nullptr);
    if (fd >= 0) {
      close(fd);
      return true;
    }
  }
  return false;
}

bool SendZulMessage(const std::string& windowClass, const std::string& caption, uint32_t message,
                    intptr_t wParam, intptr_t lParam, intptr_t* result, WindowSearch where) {
  bool any = false;
  for (const WindowPlace& place : SearchPlaces(windowClass, caption, where)) {
    intptr_t answer = 0;
    if (SendTo(place, message, wParam, lParam, answer)) {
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
  // Never zero, which to a socket time-out would mean no limit at all.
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

// --- listener

TWindowListener::TWindowListener(const std::string& windowClass, const std::string& caption,
                                 Handler handler, QObject* parent)
    : QObject(parent),
      path_(RuntimeDir() + "/" + WindowSocketName(windowClass, caption)),
      handler_(std::move(handler)) {}

TWindowListener::~TWindowListener() {
  if (server_) server_->close();
}

bool TWindowListener::IsListening() const {
  return server_ && server_->isListening();
}

bool TWindowListener::Listen(std::string& error) {
  if (IsListening()) return true;
  if (!EnsurePrivateDir(RuntimeDir(), error)) return false;
  const TDeadline deadline(WindowSendLimit());
  int live = ConnectToWindow({path_, EffectiveUserId()}, &deadline);
  if (live >= 0) {
    close(live);
    error = "another window already listens on " + path_;
    return false;
  }
  // Nothing answered, so a socket file left here is stale (its owner ended without cleaning up).
  struct stat info {};
  if (lstat(path_.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) RemoveFile(path_);

  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(QString::fromStdString(path_))) {
    error = "cannot listen on " + path_ + ": " + server_->errorString().toStdString();
    server_.reset();
    return false;
  }
  connect(server_.get(), &QLocalServer::newConnection, this, &TWindowListener::Accept);
  return true;
}

void TWindowListener::Accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    uid_t peer = 0;
    if (!PeerUid(static_cast<int>(socket->socketDescriptor()), peer) ||
        !ListenerAccepts(peer, EffectiveUserId())) {
      Drop(socket);
      continue;
    }
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Serve(socket); });
    // A peer that connects and sends nothing, or only part of a request, would otherwise keep
    // its connection for ever.
    QTimer::singleShot(WindowSendLimit(), socket, [socket] {
      if (!socket->property("served").toBool()) Drop(socket);
    });
    if (socket->bytesAvailable() > 0) Serve(socket);
  }
}

void TWindowListener::Serve(QLocalSocket* socket) {
  if (socket->property("served").toBool() || socket->bytesAvailable() < qint64(kRequestSize)) {
    return;
  }
  socket->setProperty("served", true);
  QByteArray request = socket->read(kRequestSize);
  uint32_t message = 0;
  int64_t w = 0, l = 0;
  std::memcpy(&message, request.constData(), 4);
  std::memcpy(&w, request.constData() + 4, 8);
  std::memcpy(&l, request.constData() + 12, 8);

  // The handler may run nested event loops or end the application; the socket may be gone
  // when it returns.
  QPointer<QLocalSocket> guard(socket);
  int64_t result =
      handler_ ? handler_(message, static_cast<intptr_t>(w), static_cast<intptr_t>(l)) : 0;
  if (!guard) return;
  guard->write(reinterpret_cast<const char*>(&result), kReplySize);
  guard->flush();
  guard->disconnectFromServer();
}

}  // namespace zul
