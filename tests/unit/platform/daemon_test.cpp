#include "platform/daemon.h"

#include "tests/unit/support/sandbox.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstddef>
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

// A socket of the test's own, bound to a path or to a name in the abstract namespace; the
// NOTIFY_SOCKET text that names it.
int BindNoticeSocket(const std::string& name) {
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, name.data(), name.size());
  if (name[0] == '@') address.sun_path[0] = '\0';
  const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0) {
    close(fd);
    return -1;
  }
  const timeval limit{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  return fd;
}

TEST_F(DaemonTest, NoticesGoToTheNotifySocketByPathOrAbstractName) {
  for (const std::string& name :
       {PathIn("notify"), "@zul-notify-test-" + std::to_string(getpid())}) {
    const int fd = BindNoticeSocket(name);
    ASSERT_GE(fd, 0) << name;
    setenv("NOTIFY_SOCKET", name.c_str(), 1);
    NotifyReady();
    EXPECT_EQ(ReceiveNotice(fd), "READY=1") << name;
    NotifyStopping();
    EXPECT_EQ(ReceiveNotice(fd), "STOPPING=1") << name;
    close(fd);
  }
  for (const char* none : {"", "relative/notify", "@"}) {
    setenv("NOTIFY_SOCKET", none, 1);
    NotifyReady();  // nothing to tell there, and nothing goes wrong
  }
  unsetenv("NOTIFY_SOCKET");
  NotifyReady();  // without systemd: nothing to tell, and nothing goes wrong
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
