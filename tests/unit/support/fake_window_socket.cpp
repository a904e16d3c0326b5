/*
 * Serves a Unix stream socket from a background thread, so that a test can play the process that
 * owns a window. Binding and listening come before the thread starts, so clients can connect once
 * construction ends, and they queue in the backlog while one is served.
 */
#include "tests/unit/support/fake_window_socket.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zul::test {

FakeWindowSocket::FakeWindowSocket(const std::string& path)
    : FakeWindowSocket(path, [this](int fd) {
        Message message{};
        if (!ReadRequest(fd, message)) return;
        {
          // Recorded before the answer goes out, so a client that has its answer finds its request
          // in Messages().
          std::lock_guard<std::mutex> lock(mutex_);
          messages_.push_back(message);
        }
        const int64_t answer = 1;
        send(fd, &answer, sizeof answer, MSG_NOSIGNAL);
      }) {}

FakeWindowSocket::FakeWindowSocket(const std::string& path, Serve serve, int backlog)
    : path_(path), serve_(std::move(serve)) {
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd_, backlog) != 0) {
    ADD_FAILURE() << "cannot listen on " << path << ": " << std::strerror(errno);
  }
  if (serve_) thread_ = std::thread([this] { Accept(); });
}

FakeWindowSocket::~FakeWindowSocket() {
  // Shutdown makes the blocked accept4 fail, which ends Accept(). The join also waits for a serve
  // call still running, so the descriptor is closed only when the thread no longer uses it.
  shutdown(fd_, SHUT_RDWR);
  if (thread_.joinable()) thread_.join();
  close(fd_);
  unlink(path_.c_str());
}

std::vector<FakeWindowSocket::Message> FakeWindowSocket::Messages() {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_;
}

bool FakeWindowSocket::ReadRequest(int fd, Message& message) {
  char request[20];
  if (recv(fd, request, sizeof request, MSG_WAITALL) != sizeof request) return false;
  // The id is widened unsigned: 0xFFFFFFFF becomes 4294967295, not -1.
  uint32_t id = 0;
  std::memcpy(&id, request, 4);
  std::memcpy(&message[1], request + 4, 8);
  std::memcpy(&message[2], request + 12, 8);
  message[0] = id;
  return true;
}

void FakeWindowSocket::Accept() {
  for (;;) {
    const int peer = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) return;
    serve_(peer);
    close(peer);
  }
}

void LeaveStaleSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
  // Closing does not unlink the bound file, so it stays behind.
  close(fd);
}

}  // namespace zul::test
