#include "tests/unit/support/sandbox.h"

#include "engine/zul_globals.h"
#include "foundation/globals.h"
#include "platform/clock.h"
#include "platform/event_wait.h"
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

void SandboxedTest::SetUp() {
  zul::SetFixedAdapters(SandboxAdapters());
  zul::SetWaitSleep([] {});
  dir_ = std::make_unique<QTemporaryDir>();
  ASSERT_TRUE(dir_->isValid());
  const std::string root = Dir();
  const std::pair<const char*, const char*> folders[] = {
      {"ZUL_MACHINE_DIR", "machine"}, {"ZUL_USER_DIR", "user"},       {"ZUL_HOME", "home"},
      {"ZUL_RUNTIME_DIR", "run"},     {"ZUL_SYSTEMD_DIR", "systemd"}, {"HOME", "homedir"},
      {"XDG_CONFIG_HOME", "config"},  {"XDG_DATA_HOME", "data"},      {"XDG_RUNTIME_DIR", "xdgrun"},
  };
  for (const auto& [name, sub] : folders) {
    std::string path = root + "/" + sub;
    ASSERT_TRUE(zul::MakeDirectories(path, 0700)) << path;
    setenv(name, path.c_str(), 1);
  }
  setenv("ZUL_SYSTEMCTL", (root + "/systemctl-not-configured").c_str(), 1);
}

void SandboxedTest::TearDown() {
  zul::SetClock({});
  zul::SetHttpClientFactory({});
  zul::SetFixedAdapters(std::nullopt);
  zul::SetWaitSleep({});
  zul::SetWindowSendLimit(zul::kDefaultWindowSendLimit);
  zul::SetUserRuntimeRoot(std::nullopt);
  dir_.reset();
}

std::string SandboxedTest::Dir() const {
  return dir_->path().toStdString();
}
std::string SandboxedTest::PathIn(const std::string& name) const {
  return Dir() + "/" + name;
}

GlobalsTest::GlobalsTest() = default;
GlobalsTest::~GlobalsTest() = default;

void GlobalsTest::SetUp() {
  SandboxedTest::SetUp();
  std::string error;
  globals_ = zul::TGlobals::Create(zul::RootKey::HKEY_LOCAL_MACHINE, error);
  ASSERT_TRUE(globals_) << error;
  zul::Globals = globals_.get();
  // Tests never reach past 127.0.0.1.
  globals_->Registry.WriteString("UpdateServer", "http://127.0.0.1:9");
}

void GlobalsTest::TearDown() {
  engine_.reset();
  zul::ZulGlobals = nullptr;
  globals_.reset();
  zul::Globals = nullptr;
  SandboxedTest::TearDown();
}

zul::TZulGlobals& GlobalsTest::Engine(bool serviceMode) {
  if (!engine_) {
    engine_ = std::make_unique<zul::TZulGlobals>(serviceMode ? zul::TZulGlobals::Mode::Service
                                                             : zul::TZulGlobals::Mode::Desktop);
    zul::ZulGlobals = engine_.get();
  }
  return *engine_;
}

std::string GlobalsTest::LogText() const {
  return FileContents(engine_->LogFilePath());
}

std::string FileContents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace zul::test
