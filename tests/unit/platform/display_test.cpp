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

TEST_F(DisplayTest, ADisplayCountsWhenItsSocketAnswersOrQtNeedsNone) {
  const struct {
    const char* qpa;
    const char* display;
    const char* wayland;
    bool available;
  } cases[] = {
      {"", "", "", false},
      {"", ":7", "", true},
      {"", ":7.0", "", true},
      {"", "unix:7", "", true},
      {"", ":8", "", false},  // the socket of an ended session
      {"", ":9", "", false},
      {"", "garbage", "", false},
      {"", ":x", "", false},
      {"", "remote.example:0", "", true},  // another host: left to Qt
      {"", "", "wayland-7", true},
      {"", "", "wayland-8", false},
      {"", ":8", "wayland-7", true},
      {"offscreen", "", "", true},
      {"minimal:enable_fonts", "", "", true},
      {"xcb", "", "", false},
      {"wayland;xcb", "", "", false},
      {"wayland-egl", "", "wayland-7", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.qpa) + " | " + c.display + " | " + c.wayland);
    TDisplayEnvironment environment = Environment();
    environment.qpaPlatform = c.qpa;
    environment.display = c.display;
    environment.waylandDisplay = c.wayland;
    EXPECT_EQ(DisplayAvailable(environment), c.available);
  }
}

TEST_F(DisplayTest, AnAbsoluteWaylandSocketIsTakenAsItIs) {
  TDisplayEnvironment environment = Environment();
  environment.runtimeDir.clear();
  environment.waylandDisplay = PathIn("wayland-7");
  EXPECT_TRUE(DisplayAvailable(environment));
  environment.waylandDisplay = "wayland-7";  // relative, with no runtime folder to find it in
  EXPECT_FALSE(DisplayAvailable(environment));
}

}  // namespace
}  // namespace zul::test
