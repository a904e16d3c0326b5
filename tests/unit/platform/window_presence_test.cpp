#include "platform/window_presence.h"

#include "platform/paths.h"
#include "tests/unit/support/fake_window_socket.h"
#include "tests/unit/support/sandbox.h"

#include <QCoreApplication>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace zul::test {
namespace {

constexpr const char* kClass = "TZul";
constexpr const char* kCaption = "Tovira Zul test";

class WindowPresenceTest : public SandboxedTest {
 protected:
  static std::string SocketIn(const std::string& dir) {
    return dir + "/" + WindowSocketName(kClass, kCaption);
  }
  // The watch reports on the event loop; the kernel has queued them by the time a call returns.
  static void Settle() { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); }

  TWindowPresence own_{kClass, kCaption, WindowSearch::OwnDesktop};
};

// Listens at the path and, on destruction, closes without removing the socket file: a window
// that crashed.
class CrashingWindow {
 public:
  explicit CrashingWindow(const std::string& path) : fd_(socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(fd_, 4), 0);
  }
  ~CrashingWindow() { close(fd_); }

 private:
  int fd_;
};

TEST_F(WindowPresenceTest, FollowsAWindowThatComesGoesCrashesAndComesBack) {
  EXPECT_FALSE(own_.Exists());
  {
    FakeWindowSocket window(SocketIn(RuntimeDir()));
    Settle();
    EXPECT_TRUE(own_.Exists());
  }
  Settle();
  EXPECT_FALSE(own_.Exists());
  {
    CrashingWindow window(SocketIn(RuntimeDir()));
    Settle();
    EXPECT_TRUE(own_.Exists());
  }
  EXPECT_FALSE(own_.Exists()) << "a socket file nobody listens on is no window";
  Settle();
  ASSERT_EQ(unlink(SocketIn(RuntimeDir()).c_str()), 0);
  FakeWindowSocket again(SocketIn(RuntimeDir()));
  Settle();
  EXPECT_TRUE(own_.Exists());
}

TEST_F(WindowPresenceTest, RuntimeFolderMadeOrMadePrivateLaterIsNoticed) {
  ASSERT_EQ(rmdir(RuntimeDir().c_str()), 0);
  EXPECT_FALSE(own_.Exists());
  ASSERT_TRUE(MakeDirectories(RuntimeDir(), 0755));
  FakeWindowSocket window(SocketIn(RuntimeDir()));
  Settle();
  EXPECT_FALSE(own_.Exists()) << "a folder open to others holds no window";
  ASSERT_EQ(chmod(RuntimeDir().c_str(), 0700), 0);
  Settle();
  EXPECT_TRUE(own_.Exists());
}

TEST_F(WindowPresenceTest, UserWhoLogsInLaterIsFoundInTheFolderOfAllUsers) {
  SetUserRuntimeRoot(PathIn("users"));
  ASSERT_TRUE(MakeDirectories(PathIn("users"), 0755));
  TWindowPresence all(kClass, kCaption, WindowSearch::AllDesktops);
  EXPECT_FALSE(all.Exists());
  const std::string userDir = PathIn("users/" + std::to_string(geteuid()));
  ASSERT_TRUE(MakeDirectories(userDir, 0700));
  Settle();
  EXPECT_FALSE(all.Exists());
  ASSERT_TRUE(MakeDirectories(userDir + "/tovira-zul", 0700));
  FakeWindowSocket window(SocketIn(userDir + "/tovira-zul"));
  Settle();
  EXPECT_TRUE(all.Exists());
}

// Neither the folder nor the one it would be made in exists: nothing can be watched, so every
// use searches, and a window is found without any report.
TEST_F(WindowPresenceTest, WithoutAWatchableFolderEveryUseSearches) {
  const std::string deep = PathIn("not/yet/run");
  setenv("ZUL_RUNTIME_DIR", deep.c_str(), 1);
  EXPECT_FALSE(own_.Exists());
  ASSERT_TRUE(MakeDirectories(deep, 0700));
  FakeWindowSocket window(SocketIn(deep));
  EXPECT_TRUE(own_.Exists());
}

}  // namespace
}  // namespace zul::test
