/*
 * Packs a window message into a fixed 20-byte request and opens the socket that carries it.
 * ConnectToWindow compares the place's owner twice, with the socket file before connecting and
 * with the listening process afterwards, and hands the caller a descriptor to close. Waiting is
 * measured on the steady clock, so a change of the system time moves no deadline.
 */
#include "platform/window_wire.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace zul::wire {
namespace {

// lstat does not follow links, so a symbolic link at the path fails the S_ISSOCK test even when it
// leads to a socket.
bool SocketFileOwnedBy(const std::string& path, uid_t owner) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == owner;
}

// A connect on a Unix socket whose listener's queue is full fails at once when non-blocking and
// cannot be polled for; only a blocking connect with a send time-out waits for room.
bool ConnectWithin(int fd, const sockaddr_un& address, const TDeadline& deadline) {
  const int left = deadline.LeftMs();
  // A zero SO_SNDTIMEO means no limit, so an expired deadline has to return here. With 1500 ms
  // left, the limit becomes 1 s and 500000 µs.
  if (left <= 0) return false;
  const timeval limit{static_cast<time_t>(left / 1000),
                      static_cast<suseconds_t>(left % 1000) * 1000};
  return setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) == 0 &&
         connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
         fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) == 0;
}

}  // namespace

void EncodeRequest(const TRequest& request, char (&bytes)[kRequestSize]) {
  std::memcpy(bytes, &request.message, 4);
  std::memcpy(bytes + 4, &request.wParam, 8);
  std::memcpy(bytes + 12, &request.lParam, 8);
}

TRequest DecodeRequest(const char (&bytes)[kRequestSize]) {
  TRequest request;
  std::memcpy(&request.message, bytes, 4);
  std::memcpy(&request.wParam, bytes + 4, 8);
  std::memcpy(&request.lParam, bytes + 12, 8);
  return request;
}

int TDeadline::LeftMs() const {
  const auto left = end_ - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return 0;
  // Rounding up keeps a remainder below one millisecond from reading as expired: 0.2 ms left gives
  // 1, not 0.
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

bool PeerUid(int fd, uid_t& uid) {
  ucred cred{};
  socklen_t size = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) return false;
  uid = cred.uid;
  return true;
}

int ConnectToWindow(const TWindowPlace& place, const TDeadline* deadline) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path needs room for its closing zero byte too, so one that exactly fills sun_path is
  // refused.
  if (place.path.size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, place.path.c_str(), place.path.size() + 1);
  if (!SocketFileOwnedBy(place.path, place.owner)) return -1;

  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (deadline ? 0 : SOCK_NONBLOCK), 0);
  if (fd < 0) return -1;
  const bool connected =
      deadline ? ConnectWithin(fd, address, *deadline)
               : connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  uid_t peer = 0;
  if (!connected || !PeerUid(fd, peer) || peer != place.owner) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace zul::wire
