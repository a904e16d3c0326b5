#include "platform/window_identity.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process_identity.h"
#include "platform/window_wire.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zul {
namespace {

// Room for every sender that may queue up while the window's thread runs a nested wait.
constexpr int kBacklog = 64;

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

// One accepted sender: its request is read as it arrives, without blocking, and the connection
// ends once the answer is written, when the peer goes away, or when the send limit passes first.
class TWindowListener::TConnection : public QObject {
 public:
  TConnection(int fd, TWindowListener* listener)
      : QObject(listener), fd_(fd), notifier_(fd, QSocketNotifier::Read) {
    connect(&notifier_, &QSocketNotifier::activated, this, [this, listener] { Read(listener); });
    drop_.setSingleShot(true);
    connect(&drop_, &QTimer::timeout, this, &TConnection::Close);
    drop_.start(WindowSendLimit());
  }
  ~TConnection() override {
    notifier_.setEnabled(false);
    close(fd_);
  }

  // Ends the connection. Deleted later: this may run inside the notifier's own signal.
  void Close() {
    notifier_.setEnabled(false);
    drop_.stop();
    deleteLater();
  }

  void Answer(int64_t result) {
    send(fd_, &result, wire::kReplySize, MSG_NOSIGNAL | MSG_DONTWAIT);
    Close();
  }

 private:
  void Read(TWindowListener* listener) {
    const ssize_t n = recv(fd_, request_ + filled_, sizeof request_ - filled_, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
      Close();
      return;
    }
    filled_ += static_cast<size_t>(n);
    if (filled_ < sizeof request_) return;
    notifier_.setEnabled(false);
    drop_.stop();
    // The last step: the listener and this connection may be gone when it returns.
    listener->Serve(this, wire::DecodeRequest(request_));
  }

  int fd_;
  QSocketNotifier notifier_;
  QTimer drop_;
  char request_[wire::kRequestSize] = {};
  size_t filled_ = 0;
};

TWindowListener::TWindowListener(const std::string& windowClass, const std::string& caption,
                                 Handler handler, QObject* parent)
    : QObject(parent),
      path_(RuntimeDir() + "/" + WindowSocketName(windowClass, caption)),
      handler_(std::move(handler)) {}

TWindowListener::~TWindowListener() {
  if (!IsListening()) return;
  notifier_.reset();
  close(fd_);
  unlink(path_.c_str());
}

bool TWindowListener::Listen(std::string& error) {
  if (IsListening()) return true;
  if (!EnsurePrivateDir(RuntimeDir(), error)) return false;
  const wire::TDeadline deadline(WindowSendLimit());
  const int live = wire::ConnectToWindow({path_, EffectiveUserId()}, &deadline);
  if (live >= 0) {
    close(live);
    error = "another window already listens on " + path_;
    return false;
  }
  // Nothing answered, so a socket file left here is stale (its owner ended without cleaning up).
  struct stat info {};
  if (lstat(path_.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) RemoveFile(path_);
  if (!Bind(error)) return false;
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &TWindowListener::Accept);
  return true;
}

bool TWindowListener::Bind(std::string& error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path_.size() >= sizeof address.sun_path) {
    error = "cannot listen on " + path_ + ": the path is too long for a socket";
    return false;
  }
  std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  // The folder is private already; the file's own mode keeps it so if the folder is opened up.
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      chmod(path_.c_str(), 0600) != 0 || listen(fd, kBacklog) != 0) {
    error = "cannot listen on " + path_ + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void TWindowListener::Accept() {
  for (;;) {
    const int fd = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    uid_t peer = 0;
    if (!wire::PeerUid(fd, peer) || !ListenerAccepts(peer, EffectiveUserId())) {
      close(fd);
      continue;
    }
    new TConnection(fd, this);
  }
}

void TWindowListener::Serve(TConnection* connection, wire::TRequest message) {
  // The handler may run nested event loops or end the application, destroying the listener
  // with its connections; it runs from a copy that outlives them.
  const Handler handler = handler_;
  QPointer<TConnection> alive(connection);
  const int64_t result = handler ? handler(message.message, static_cast<intptr_t>(message.wParam),
                                           static_cast<intptr_t>(message.lParam))
                                 : 0;
  if (alive) alive->Answer(result);
}

}  // namespace zul
