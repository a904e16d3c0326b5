#include "tests/support/test_sandbox.h"

#include "foundation/globals.h"
#include "platform/clock.h"
#include "platform/event_wait.h"
#include "platform/files.h"
#include "platform/http_client.h"
#include "platform/paths.h"
#include "platform/window_identity.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zul::test {

TFixedAdapters SandboxAdapters() {
  return {
      {{"127.0.0.1", "lo"}, {"192.0.2.10", "eth0"}, {"192.0.2.11", "eth0"}, {"0.0.0.0", "wlan0"}},
      {"192.0.2.20"}};
}

TTestSandbox::TTestSandbox() {
  SetFixedAdapters(SandboxAdapters());
  SetWaitSleep([] {});
  valid_ = dir_.isValid();
  const std::pair<const char*, const char*> folders[] = {
      {"ZUL_MACHINE_DIR", "machine"},
      {"ZUL_USER_DIR", "user"},
      {"ZUL_HOME", "home"},
      {"ZUL_RUNTIME_DIR", "run"},
      {"ZUL_SYSTEMD_DIR", "systemd"},
      {"HOME", "homedir"},
      {"XDG_CONFIG_HOME", "config"},
      {"XDG_DATA_HOME", "data"},
      {"XDG_RUNTIME_DIR", "xdgrun"},
      {"XDG_STATE_HOME", "state"},
      {"ZUL_SYSTEMD_PACKAGED_DIR", "units"},
  };
  for (const auto& [name, sub] : folders) {
    const std::string path = PathIn(sub);
    valid_ = MakeDirectories(path, 0700) && valid_;
    setenv(name, path.c_str(), 1);
  }
  setenv("ZUL_SYSTEMCTL", ZUL_TEST_SUPPORT_DIR "/fake_systemctl.sh", 1);
  setenv("ZUL_FAKE_SYSTEMCTL_CALLS", PathIn("systemctl.calls").c_str(), 1);
  unsetenv("ZUL_FAKE_SYSTEMCTL_STATE");
  unsetenv("ZUL_FAKE_SYSTEMCTL_FAIL");
  // Other users' runtime folders are only ever the ones a test sets up itself.
  unsetenv("ZUL_USER_RUNTIME_ROOT");
}

TTestSandbox::~TTestSandbox() {
  // An empty function or nullopt takes the replacement out, also for hooks that only the test
  // itself has set.
  SetClock({});
  SetHttpClientFactory({});
  SetFixedAdapters(std::nullopt);
  SetWaitSleep({});
  SetWindowSendLimit(kDefaultWindowSendLimit);
  SetUserRuntimeRoot(std::nullopt);
}

bool TTestSandbox::IsValid() const {
  return valid_;
}

std::string TTestSandbox::Dir() const {
  return dir_.path().toStdString();
}

std::string TTestSandbox::PathIn(const std::string& name) const {
  return Dir() + "/" + name;
}

std::string TTestSandbox::SystemctlCalls() const {
  return FileContents(PathIn("systemctl.calls"));
}

void TTestSandbox::ForgetSystemctlCalls() {
  RemoveFile(PathIn("systemctl.calls"));
}

std::unique_ptr<TGlobals> OpenSandboxGlobals(std::string& error) {
  std::unique_ptr<TGlobals> globals = TGlobals::Create(RootKey::HKEY_LOCAL_MACHINE, error);
  // Written at once, before the caller can start anything that contacts the update server.
  if (globals) globals->Registry.WriteString("UpdateServer", "http://127.0.0.1:9");
  return globals;
}

std::string FileContents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  // For a file that did not open nothing is inserted, and the result is an empty string.
  text << in.rdbuf();
  return text.str();
}

}  // namespace zul::test
