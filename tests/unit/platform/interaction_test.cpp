/*
 * Runs DisplayAvailable against combinations of three environment variables. Each row sets them
 * through scoped objects that put the former environment back before the next row starts, so no
 * row affects another.
 */
#include "platform/interaction.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace zul::test {
namespace {

// Sets or (for nullptr) unsets a variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied, because a later setenv or unsetenv may invalidate the pointer from getenv. had_
    // tells a variable that was set but empty from one that was not set.
    if (const char* old = std::getenv(name)) old_ = old;
    had_ = std::getenv(name) != nullptr;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; string literals do.
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(InteractionTest, ADisplayNeedsAServerAndAPlatformThatShowsSomething) {
  const struct {
    const char* display;
    const char* wayland;
    const char* platform;
    bool expected;
  } cases[] = {
      {":0", nullptr, nullptr, true},
      {nullptr, "wayland-0", nullptr, true},
      {":0", nullptr, "xcb", true},
      {nullptr, nullptr, nullptr, false},
      {"", "", nullptr, false},
      {":0", nullptr, "offscreen", false},
      {":0", "wayland-0", "minimal", false},
  };
  for (const auto& c : cases) {
    ScopedEnv display("DISPLAY", c.display);
    ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
    ScopedEnv platform("QT_QPA_PLATFORM", c.platform);
    EXPECT_EQ(DisplayAvailable(), c.expected)
        << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-") << " "
        << (c.platform ? c.platform : "-");
  }
}

}  // namespace
}  // namespace zul::test
