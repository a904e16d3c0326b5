#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>

// What the sending and the listening end of the window socket share; not for callers outside
// the window identity.

namespace zul::wire {

// Request: message (4 bytes), wParam and lParam (8 bytes each), in host byte order, since both
// ends run on the same machine. Answer: the handler's result (8 bytes).
inline constexpr size_t kRequestSize = 4 + 8 + 8;
inline constexpr size_t kReplySize = 8;

struct TRequest {
  uint32_t message = 0;
  int64_t wParam = 0;
  int64_t lParam = 0;
};

void EncodeRequest(const TRequest& request, char (&bytes)[kRequestSize]);
TRequest DecodeRequest(const char (&bytes)[kRequestSize]);

// The end of an exchange, which every step of it waits against.
class TDeadline {
 public:
  explicit TDeadline(std::chrono::milliseconds limit)
      : end_(std::chrono::steady_clock::now() + limit) {}
  // What is left, rounded up to whole milliseconds; 0 once it has passed.
  int LeftMs() const;

 private:
  std::chrono::steady_clock::time_point end_;
};

// A socket path and the one user that must own its folder, its file and its listener.
struct TWindowPlace {
  std::string path;
  uid_t owner = 0;
};

// The user id of the process at the other end of a connected socket.
bool PeerUid(int fd, uid_t& uid);

// A non-blocking socket connected to the window at the place, when the place's user owns the
// socket file and the listener; else -1. With a deadline the connect waits, until then, for a
// listener whose queue is full; without one it does not wait at all.
int ConnectToWindow(const TWindowPlace& place, const TDeadline* deadline);

}  // namespace zul::wire
