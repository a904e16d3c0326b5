#include "platform/service_manager.h"

#include "platform/paths.h"

#include "tests/unit/support/sandbox.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace zul::test {
namespace {

// systemctl is a stand-in that records its arguments; "is-active" prints the content of the
// file "state", and a command named in the file "fail" exits with status 1.
class ServiceManagerTest : public SandboxedTest {
 protected:
  void SetUp() override {
    SandboxedTest::SetUp();
    const std::string stub = PathIn("systemctl");
    std::ofstream(stub) << "#!/bin/sh\n"
                           "printf '%s\\n' \"$*\" >> '"
                        << PathIn("calls")
                        << "'\n"
                           "[ \"$1\" = is-active ] && cat '"
                        << PathIn("state")
                        << "'\n"
                           "grep -qx \"$1\" '"
                        << PathIn("fail")
                        << "' 2>/dev/null && exit 1\n"
                           "exit 0\n";
    chmod(stub.c_str(), 0700);
    setenv("ZUL_SYSTEMCTL", stub.c_str(), 1);
  }
  std::string Calls() { return FileContents(PathIn("calls")); }
  void ClearCalls() { unlink(PathIn("calls").c_str()); }
  std::string Unit() { return FileContents(PathIn("systemd/Svc.service")); }
};

TEST_F(ServiceManagerTest, InstallWritesAQuotedBootUnitAndEnablesIt) {
  ASSERT_TRUE(InstallUnit("Svc", {"/opt/Tovira Zul/zul", "-service"}));
  EXPECT_EQ(Unit(),
            "[Unit]\nDescription=Svc\n\n"
            "[Service]\nType=notify\nExecStart=\"/opt/Tovira Zul/zul\" \"-service\"\n\n"
            "[Install]\nWantedBy=multi-user.target\n");
  EXPECT_EQ(Calls(), "daemon-reload\nenable Svc.service\n");
  EXPECT_TRUE(IsUnitInstalled("Svc"));
}

TEST_F(ServiceManagerTest, ASecondInstallFailsAndLeavesTheUnitAsItWas) {
  ASSERT_TRUE(MakeDirectories(PathIn("systemd")));
  std::ofstream(PathIn("systemd/Svc.service")) << "# the administrator's own unit\n";
  EXPECT_FALSE(InstallUnit("Svc", {"/usr/bin/zul", "-service"}));
  EXPECT_EQ(Unit(), "# the administrator's own unit\n");
  EXPECT_EQ(Calls(), "");
}

TEST_F(ServiceManagerTest, AUnitThatCannotBeEnabledIsNotLeftBehind) {
  std::ofstream(PathIn("fail")) << "enable\n";
  EXPECT_FALSE(InstallUnit("Svc", {"/usr/bin/zul", "-service"}));
  EXPECT_FALSE(IsUnitInstalled("Svc"));
}

TEST_F(ServiceManagerTest, RemoveDisablesDeletesAndReloads) {
  ASSERT_TRUE(InstallUnit("Svc", {"/usr/bin/zul"}));
  ClearCalls();
  EXPECT_TRUE(RemoveUnit("Svc"));
  EXPECT_EQ(Calls(), "disable Svc.service\ndaemon-reload\n");
  EXPECT_FALSE(IsUnitInstalled("Svc"));
  ClearCalls();
  EXPECT_FALSE(RemoveUnit("Svc"));
  EXPECT_EQ(Calls(), "");
}

TEST_F(ServiceManagerTest, StartAndStopDoNotWaitAndRunningMeansActive) {
  EXPECT_TRUE(StartUnit("Svc"));
  EXPECT_TRUE(StopUnit("Svc"));
  EXPECT_EQ(Calls(), "start --no-block Svc.service\nstop --no-block Svc.service\n");
  const std::pair<const char*, bool> states[] = {
      {"active\n", true}, {"inactive\n", false}, {"activating\n", false}, {"", false}};
  for (const auto& [state, running] : states) {
    std::ofstream(PathIn("state")) << state;
    EXPECT_EQ(IsUnitActive("Svc"), running) << state;
  }
  std::ofstream(PathIn("fail")) << "start\n";
  EXPECT_FALSE(StartUnit("Svc"));
}

TEST_F(ServiceManagerTest, WithoutSystemctlEveryOperationFails) {
  setenv("ZUL_SYSTEMCTL", PathIn("no-such-systemctl").c_str(), 1);
  EXPECT_FALSE(StartUnit("Svc"));
  EXPECT_FALSE(StopUnit("Svc"));
  EXPECT_FALSE(IsUnitActive("Svc"));
  EXPECT_FALSE(InstallUnit("Svc", {"/usr/bin/zul"}));
  EXPECT_FALSE(IsUnitInstalled("Svc"));
}

TEST(SystemdQuote, KeepsEveryWordWhole) {
  const std::pair<const char*, const char*> cases[] = {
      {"/opt/Tovira Zul/zul", "\"/opt/Tovira Zul/zul\""},
      {"50%", "\"50%%\""},
      {"$HOME ${X}", "\"$$HOME $${X}\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"line\nbreak\x01", "\"line\\nbreak\\x01\""},
      {"", "\"\""},
  };
  for (const auto& [word, quoted] : cases) EXPECT_EQ(SystemdQuote(word), quoted) << word;
}

}  // namespace
}  // namespace zul::test
