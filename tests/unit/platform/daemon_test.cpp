#include "platform/daemon.h"

#include "tests/unit/support/sandbox.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace zul::test {
namespace {

using DaemonTest = SandboxedTest;

// What the service manager would receive: one datagram on the socket of $NOTIFY_SOCKET.
std::string ReceiveNotice(int fd) {
  char buffer[256] = {};
  const ssize_t n = recv(fd, buffer, sizeof buffer - 1, 0);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

TEST_F(DaemonTest, NoticesGoToTheNotifySocket) {
  const std::string path = PathIn("notify");
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const timeval limit{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);

  setenv("NOTIFY_SOCKET", path.c_str(), 1);
  NotifyReady();
  EXPECT_EQ(ReceiveNotice(fd), "READY=1");
  NotifyStopping();
  EXPECT_EQ(ReceiveNotice(fd), "STOPPING=1");
  unsetenv("NOTIFY_SOCKET");
  NotifyReady();  // without systemd: nothing to tell, and nothing goes wrong
  close(fd);
}

TEST(StopSignalThreadTest, EndingWithoutASignalDoesNotCallTheStopFunction) {
  std::atomic<int> calls{0};
  {
    TStopSignalThread thread([&] { ++calls; });
  }
  EXPECT_EQ(calls, 0);
}

// The signal goes to the whole process, as systemd sends it; each case runs in a child process
// of its own, in which the stop signals are blocked before the stop thread exists.
TEST(StopSignalThreadTest, EveryStopSignalSentToTheProcessCallsTheStopFunctionOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    EXPECT_EXIT(
        {
          BlockStopSignals();
          std::atomic<int> calls{0};
          {
            TStopSignalThread thread([&] { ++calls; });
            kill(getpid(), signal);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (calls == 0 && std::chrono::steady_clock::now() < deadline)
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
          std::_Exit(calls == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << signal;
  }
}

}  // namespace
}  // namespace zul::test
