#include "platform/window_identity.h"

#include "platform/paths.h"
#include "tests/unit/support/fake_window_socket.h"
#include "tests/unit/support/sandbox.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <tuple>
#include <vector>

namespace zul::test {
namespace {

constexpr const char* kClass = "TZul";
constexpr const char* kCaption = "Tovira Zul test";

// A send is synchronous and the listener answers from the event loop, so the sender runs on a
// thread of its own while this thread keeps the loop going.
template <typename Fn>
auto OnOtherThread(Fn fn) {
  decltype(fn()) result{};
  std::atomic<bool> done{false};
  std::thread thread([&] {
    result = fn();
    done = true;
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  thread.join();
  return result;
}

class WindowIdentityTest : public SandboxedTest {
 protected:
  static std::string SocketIn(const std::string& dir) {
    return dir + "/" + WindowSocketName(kClass, kCaption);
  }
  std::string OwnSocket() const {
    EXPECT_TRUE(MakeDirectories(RuntimeDir(), 0700));
    return SocketIn(RuntimeDir());
  }
  // The runtime folder of a user, below the folder that stands in for /run/user.
  std::string UserRuntimeDir(uid_t uid) const {
    return PathIn("users/" + std::to_string(uid) + "/tovira-zul");
  }
};

// A connection to the socket, made without waiting; -1 with errno EAGAIN when the listener's
// queue is full.
int TryConnect(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  const int cause = errno;
  close(fd);
  errno = cause;
  return -1;
}

// A connection to a listener served by this thread's event loop, whose full queue only empties
// while the loop runs.
int ConnectWhileServing(const std::string& path) {
  for (;;) {
    const int fd = TryConnect(path);
    if (fd >= 0 || errno != EAGAIN) return fd;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
}

TEST_F(WindowIdentityTest, FindAndSendReachTheListenerUntilItIsGone) {
  std::vector<std::tuple<uint32_t, intptr_t, intptr_t>> received;
  std::string socketPath;
  {
    TWindowListener listener(kClass, kCaption, [&](uint32_t m, intptr_t w, intptr_t l) {
      received.emplace_back(m, w, l);
      return intptr_t{42};
    });
    std::string error;
    ASSERT_TRUE(listener.Listen(error)) << error;
    socketPath = listener.SocketPath();
    EXPECT_EQ(socketPath.rfind(RuntimeDir() + "/", 0), 0u);

    EXPECT_TRUE(OnOtherThread([] { return FindZulWindow(kClass, kCaption); }));
    EXPECT_FALSE(OnOtherThread([] { return FindZulWindow(kClass, "Tovira Zul other"); }));
    intptr_t result = 0;
    EXPECT_TRUE(
        OnOtherThread([&] { return SendZulMessage(kClass, kCaption, 12187, 1, -2, &result); }));
    EXPECT_EQ(result, 42);
    EXPECT_EQ(received, (std::vector<std::tuple<uint32_t, intptr_t, intptr_t>>{{12187, 1, -2}}));
  }
  EXPECT_NE(access(socketPath.c_str(), F_OK), 0) << "socket file left behind";
  EXPECT_FALSE(FindZulWindow(kClass, kCaption));
  EXPECT_FALSE(SendZulMessage(kClass, kCaption, 12190, 0, 0));
}

TEST_F(WindowIdentityTest, StaleSocketFileIsNoWindowAndIsReplaced) {
  LeaveStaleSocket(OwnSocket());
  EXPECT_FALSE(FindZulWindow(kClass, kCaption));

  TWindowListener listener(kClass, kCaption, [](uint32_t, intptr_t, intptr_t) { return 7; });
  std::string error;
  ASSERT_TRUE(listener.Listen(error)) << error;
  EXPECT_TRUE(OnOtherThread([] { return FindZulWindow(kClass, kCaption); }));
}

TEST_F(WindowIdentityTest, SecondListenerIsRefusedWhileTheFirstAnswers) {
  TWindowListener first(kClass, kCaption, [](uint32_t, intptr_t, intptr_t) { return 1; });
  TWindowListener second(kClass, kCaption, [](uint32_t, intptr_t, intptr_t) { return 2; });
  std::string error;
  ASSERT_TRUE(first.Listen(error)) << error;
  EXPECT_FALSE(second.Listen(error));
  EXPECT_FALSE(error.empty());
  intptr_t result = 0;
  EXPECT_TRUE(OnOtherThread([&] { return SendZulMessage(kClass, kCaption, 1, 0, 0, &result); }));
  EXPECT_EQ(result, 1);
}

TEST_F(WindowIdentityTest, HungWindowDoesNotHangTheSenderPastTheLimit) {
  FakeWindowSocket hung(OwnSocket(), nullptr);
  // A limit of zero must not turn into no limit at all.
  for (const auto limit : {std::chrono::milliseconds(50), std::chrono::milliseconds(0)}) {
    SetWindowSendLimit(limit);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(SendZulMessage(kClass, kCaption, 12190, 0, 0));
    EXPECT_GE(clock.elapsed(), limit.count());
    EXPECT_LT(clock.elapsed(), kDefaultWindowSendLimit.count()) << limit.count();
  }
}

TEST_F(WindowIdentityTest, DripFedAnswerIsCutOffAtOneDeadlineForTheWholeExchange) {
  const std::chrono::milliseconds limit(300);
  SetWindowSendLimit(limit);
  // Every byte of the answer comes well within the limit; the whole answer long after it.
  FakeWindowSocket dripping(OwnSocket(), [limit](int fd) {
    FakeWindowSocket::Message message{};
    if (!FakeWindowSocket::ReadRequest(fd, message)) return;
    for (int i = 0; i < 8; ++i) {
      std::this_thread::sleep_for(limit / 2);
      const char byte = 1;
      if (send(fd, &byte, 1, MSG_NOSIGNAL) != 1) return;
    }
  });
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(SendZulMessage(kClass, kCaption, 12190, 0, 0));
  EXPECT_LT(clock.elapsed(), 2 * limit.count());
}

TEST_F(WindowIdentityTest, FindDoesNotWaitForAWindowThatTakesNoConnections) {
  SetWindowSendLimit(std::chrono::milliseconds(2000));
  const std::string path = OwnSocket();
  FakeWindowSocket full(path, nullptr, 0);
  std::vector<int> queued;
  for (int fd; (fd = TryConnect(path)) >= 0;) queued.push_back(fd);
  ASSERT_EQ(errno, EAGAIN);
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(FindZulWindow(kClass, kCaption));
  EXPECT_LT(clock.elapsed(), 500);
  for (int fd : queued) close(fd);
}

TEST_F(WindowIdentityTest, SilentAndUnfinishedRequestsAreDroppedWithoutHoldingUpOthers) {
  SetWindowSendLimit(std::chrono::milliseconds(500));
  TWindowListener listener(kClass, kCaption, [](uint32_t, intptr_t, intptr_t) { return 5; });
  std::string error;
  ASSERT_TRUE(listener.Listen(error)) << error;
  std::vector<int> idle;
  for (int i = 0; i < 200; ++i) {
    const int fd = ConnectWhileServing(listener.SocketPath());
    ASSERT_GE(fd, 0) << i;
    if (i % 2) {
      EXPECT_EQ(send(fd, "\x01\x02\x03", 3, MSG_NOSIGNAL), 3);  // part of a request
    }
    idle.push_back(fd);
  }
  intptr_t result = 0;
  EXPECT_TRUE(OnOtherThread([&] { return SendZulMessage(kClass, kCaption, 1, 0, 0, &result); }));
  EXPECT_EQ(result, 5);

  // Every idle peer sees the listener end its connection.
  QElapsedTimer clock;
  clock.start();
  size_t open = idle.size();
  while (open > 0 && clock.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    open = 0;
    for (int fd : idle) {
      char byte = 0;
      const ssize_t n = recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
      if (n < 0 && errno == EAGAIN) ++open;
    }
  }
  EXPECT_EQ(open, 0u);
  for (int fd : idle) close(fd);
}

TEST_F(WindowIdentityTest, RuntimeFolderOpenToOthersIsRefused) {
  TWindowListener listener(kClass, kCaption, [](uint32_t, intptr_t, intptr_t) { return 1; });
  std::string error;
  ASSERT_TRUE(listener.Listen(error)) << error;
  ASSERT_EQ(chmod(RuntimeDir().c_str(), 0755), 0);
  // A folder others can write to may hold a planted socket: nothing in it counts as the window.
  EXPECT_FALSE(OnOtherThread([] { return FindZulWindow(kClass, kCaption); }));

  TWindowListener other(kClass, "Tovira Zul second",
                        [](uint32_t, intptr_t, intptr_t) { return 1; });
  EXPECT_FALSE(other.Listen(error));
  EXPECT_NE(error.find(RuntimeDir()), std::string::npos) << error;
  chmod(RuntimeDir().c_str(), 0700);
}

TEST_F(WindowIdentityTest, RuntimeFolderRules) {
  const std::string dir = PathIn("rt");
  ASSERT_TRUE(MakeDirectories(dir, 0700));
  EXPECT_TRUE(RuntimeDirIsPrivate(dir, geteuid()));
  EXPECT_FALSE(RuntimeDirIsPrivate(dir, geteuid() + 1));
  chmod(dir.c_str(), 0710);
  EXPECT_FALSE(RuntimeDirIsPrivate(dir, geteuid()));
  chmod(dir.c_str(), 0700);
  const std::string link = PathIn("rt-link");
  ASSERT_EQ(symlink(dir.c_str(), link.c_str()), 0);
  EXPECT_FALSE(RuntimeDirIsPrivate(link, geteuid()));
  EXPECT_FALSE(RuntimeDirIsPrivate(PathIn("missing"), geteuid()));
}

TEST(WindowPeerTest, ListenerTakesMessagesFromItsOwnUserOrRootOnly) {
  EXPECT_TRUE(ListenerAccepts(1000, 1000));
  EXPECT_TRUE(ListenerAccepts(0, 1000));
  EXPECT_TRUE(ListenerAccepts(0, 0));
  EXPECT_FALSE(ListenerAccepts(1001, 1000));
  // A window run by root takes no orders from ordinary users.
  EXPECT_FALSE(ListenerAccepts(1000, 0));
}

TEST_F(WindowIdentityTest, AllDesktopsReachesAWindowOnlyInAFolderOfItsOwnUser) {
  SetUserRuntimeRoot(PathIn("users"));
  const uid_t me = geteuid();
  ASSERT_TRUE(MakeDirectories(UserRuntimeDir(me), 0700));
  ASSERT_TRUE(MakeDirectories(UserRuntimeDir(me + 1), 0700));
  FakeWindowSocket mine(SocketIn(UserRuntimeDir(me)));
  // The folder named for another user is this one's: whatever listens in it is not that user.
  FakeWindowSocket planted(SocketIn(UserRuntimeDir(me + 1)));

  EXPECT_TRUE(FindZulWindow(kClass, kCaption, WindowSearch::AllDesktops));
  intptr_t result = 0;
  EXPECT_TRUE(SendZulMessage(kClass, kCaption, 12187, 1, 1, &result, WindowSearch::AllDesktops));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(mine.Messages(), (std::vector<FakeWindowSocket::Message>{{12187, 1, 1}}));
  EXPECT_TRUE(planted.Messages().empty());
  // The own desktop is the own runtime folder alone.
  EXPECT_FALSE(FindZulWindow(kClass, kCaption));
}

// Runs fn with the effective user id of the calling thread alone set to uid (file access stays
// root's), so that a socket that starts listening inside carries uid as its peer's user.
// glibc's seteuid would change every thread of the process; the raw calls change this one.
template <typename Fn>
void ListeningAs(uid_t uid, Fn fn) {
  ASSERT_EQ(syscall(SYS_setresuid, -1, uid, -1), 0) << std::strerror(errno);
  syscall(SYS_setfsuid, 0);
  fn();
  ASSERT_EQ(syscall(SYS_setresuid, -1, 0, -1), 0);
}

TEST_F(WindowIdentityTest, RootTalksOnlyToAWindowWhoseFolderSocketAndListenerAreTheUsers) {
  if (geteuid() != 0) GTEST_SKIP() << "giving folders, sockets and listeners to another user";
  SetUserRuntimeRoot(PathIn("users"));
  constexpr uid_t kUser = 4242;
  struct Case {
    uid_t folder, socket, listener;
    bool reached;
  };
  const Case cases[] = {
      {kUser, kUser, kUser, true},
      {kUser, kUser, 0, false},  // someone else listens behind the user's socket file
      {kUser, 0, kUser, false},  // a socket file that the user did not make
      {0, kUser, kUser, false},  // a folder of someone else
  };
  const std::string dir = UserRuntimeDir(kUser);
  ASSERT_TRUE(MakeDirectories(dir, 0700));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.folder << "/" << c.socket << "/" << c.listener);
    ASSERT_EQ(chown(dir.c_str(), c.folder, static_cast<gid_t>(-1)), 0);
    std::unique_ptr<FakeWindowSocket> window;
    ListeningAs(c.listener, [&] { window = std::make_unique<FakeWindowSocket>(SocketIn(dir)); });
    ASSERT_EQ(lchown(SocketIn(dir).c_str(), c.socket, static_cast<gid_t>(-1)), 0);

    EXPECT_EQ(FindZulWindow(kClass, kCaption, WindowSearch::AllDesktops), c.reached);
    EXPECT_EQ(SendZulMessage(kClass, kCaption, 12187, 1, 2, nullptr, WindowSearch::AllDesktops),
              c.reached);
    EXPECT_EQ(window->Messages().size(), c.reached ? 1u : 0u);
  }
}

TEST(WindowSocketNameTest, DistinctCaptionsGiveDistinctSafeNames) {
  const std::string name = WindowSocketName("TZul", "Tovira Zul v2.1.4");
  EXPECT_EQ(name.find('/'), std::string::npos);
  EXPECT_EQ(name.find(' '), std::string::npos);
  EXPECT_NE(name, WindowSocketName("TZul", "Tovira_Zul v2.1.4"));
  EXPECT_NE(WindowSocketName("a+b", "c"), WindowSocketName("a", "b+c"));
  EXPECT_EQ(WindowSocketName("x", "../../etc").find('/'), std::string::npos);
}

}  // namespace
}  // namespace zul::test
