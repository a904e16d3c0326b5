#include "platform/window_identity.h"

#include "platform/paths.h"
#include "tests/unit/support/sandbox.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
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

// Without listening: a socket file nobody answers on, as a crashed program leaves behind.
// Listening: a window that accepts connections and never answers.
int BindSocket(const std::string& path, bool listening) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
  if (listening) {
    EXPECT_EQ(listen(fd, 4), 0);
  }
  return fd;
}

using WindowIdentityTest = SandboxedTest;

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
  ASSERT_TRUE(MakeDirectories(RuntimeDir(), 0700));
  const std::string path = RuntimeDir() + "/" + WindowSocketName(kClass, kCaption);
  close(BindSocket(path, false));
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
  ASSERT_TRUE(MakeDirectories(RuntimeDir(), 0700));
  int fd = BindSocket(RuntimeDir() + "/" + WindowSocketName(kClass, kCaption), true);
  // A limit of zero must not turn into no limit at all.
  for (const auto limit : {std::chrono::milliseconds(50), std::chrono::milliseconds(0)}) {
    SetWindowSendLimit(limit);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(SendZulMessage(kClass, kCaption, 12190, 0, 0));
    EXPECT_GE(clock.elapsed(), limit.count());
    EXPECT_LT(clock.elapsed(), kDefaultWindowSendLimit.count()) << limit.count();
  }
  close(fd);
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

TEST(WindowPeerTest, SenderTalksToItsOwnUserOrRootOnEitherSide) {
  EXPECT_TRUE(PeerAllowed(1000, 1000));
  EXPECT_TRUE(PeerAllowed(0, 1000));
  EXPECT_TRUE(PeerAllowed(1000, 0));
  EXPECT_FALSE(PeerAllowed(1001, 1000));
}

TEST(WindowPeerTest, ListenerTakesMessagesFromItsOwnUserOrRootOnly) {
  EXPECT_TRUE(ListenerAccepts(1000, 1000));
  EXPECT_TRUE(ListenerAccepts(0, 1000));
  EXPECT_TRUE(ListenerAccepts(0, 0));
  EXPECT_FALSE(ListenerAccepts(1001, 1000));
  // A window run by root takes no orders from ordinary users.
  EXPECT_FALSE(ListenerAccepts(1000, 0));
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
