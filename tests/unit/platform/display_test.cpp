#include "platform/display.h"

#include "tests/unit/support/fake_window_socket.h"
#include "tests/unit/support/sandbox.h"

#include <memory>
#include <string>

namespace zul::test {
namespace {

class DisplayTest : public SandboxedTest {
 protected:
  void SetUp() override {
    SandboxedTest::SetUp();
    // Display 7 answers and display 8 is stale, in an X socket folder and a runtime folder of
    // the sandbox; the real ones of the machine are never looked at.
    x_ = std::make_unique<FakeWindowSocket>(PathIn("X7"), nullptr);
    wayland_ = std::make_unique<FakeWindowSocket>(PathIn("wayland-7"), nullptr);
    LeaveStaleSocket(PathIn("X8"));
    LeaveStaleSocket(PathIn("wayland-8"));
  }
  TDisplayEnvironment Environment() const {
    TDisplayEnvironment environment;
    environment.x11SocketDir = Dir();
    environment.runtimeDir = Dir();
    return environment;
  }

 private:
  std::unique_ptr<FakeWindowSocket> x_;
  std::unique_ptr<FakeWindowSocket> wayland_;
};

// Windows open where a window system answers or Qt needs none; a message box also needs
// somebody to look at it.
TEST_F(DisplayTest, ADisplayCountsWhenItsSocketAnswersOrQtNeedsNone) {
  const struct {
    const char* qpa;
    const char* display;
    const char* wayland;
    bool windows;
    bool seen;
  } cases[] = {
      {"", "", "", false, false},
      {"", ":7", "", true, true},
      {"", ":7.0", "", true, true},
      {"", "unix:7", "", true, true},
      {"", ":8", "", false, false},  // the socket of an ended session
      {"", ":9", "", false, false},
      {"", "garbage", "", false, false},
      {"", ":x", "", false, false},
      {"", "remote.example:0", "", true, true},  // another host: left to Qt
      {"", "", "wayland-7", true, true},
      {"", "", "wayland-8", false, false},
      {"", ":8", "wayland-7", true, true},
      {"xcb", ":7", "", true, true},
      {"xcb", "", "", false, false},
      {"wayland;xcb", "", "", false, false},
      {"wayland-egl", "", "wayland-7", true, true},
      {"vnc", "", "", true, true},
      {"offscreen", "", "", true, false},
      {"offscreen", ":7", "", true, false},
      {"minimal:enable_fonts", ":7", "wayland-7", true, false},
      {"offscreen;xcb", ":7", "", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.qpa) + " | " + c.display + " | " + c.wayland);
    TDisplayEnvironment environment = Environment();
    environment.qpaPlatform = c.qpa;
    environment.display = c.display;
    environment.waylandDisplay = c.wayland;
    EXPECT_EQ(WindowSystemAvailable(environment), c.windows);
    EXPECT_EQ(DisplayAvailable(environment), c.seen);
  }
}

TEST_F(DisplayTest, AnAbsoluteWaylandSocketIsTakenAsItIs) {
  TDisplayEnvironment environment = Environment();
  environment.runtimeDir.clear();
  environment.waylandDisplay = PathIn("wayland-7");
  EXPECT_TRUE(WindowSystemAvailable(environment));
  environment.waylandDisplay = "wayland-7";  // relative, with no runtime folder to find it in
  EXPECT_FALSE(WindowSystemAvailable(environment));
}

}  // namespace
}  // namespace zul::test
