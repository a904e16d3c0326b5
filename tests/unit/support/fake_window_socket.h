#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zul::test {

// A window socket as another process would serve it: bound and listening at the path, its
// connections served one after another by a thread of its own. The default answers every complete
// request with 1 and records it; a test gives other behaviour (a hung, slow or lying window).
// Without a serve function nothing is ever accepted. Closes and removes the socket file on
// destruction.
class FakeWindowSocket {
 public:
  using Message = std::array<int64_t, 3>;  // message, wParam, lParam
  using Serve = std::function<void(int fd)>;

  explicit FakeWindowSocket(const std::string& path);
  FakeWindowSocket(const std::string& path, Serve serve, int backlog = 8);
  ~FakeWindowSocket();
  FakeWindowSocket(const FakeWindowSocket&) = delete;
  FakeWindowSocket& operator=(const FakeWindowSocket&) = delete;

  // Every complete request the default serve function received, in order.
  std::vector<Message> Messages();

  // Reads one whole request from fd; false when the peer ends before it is complete.
  static bool ReadRequest(int fd, Message& message);

 private:
  void Accept();

  std::string path_;
  Serve serve_;
  int fd_ = -1;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Message> messages_;
};

// Leaves a socket file that nobody listens on, as a program that crashed leaves behind.
void LeaveStaleSocket(const std::string& path);

}  // namespace zul::test
