#include "platform/service_manager.h"

#include "platform/paths.h"
#include "tests/unit/support/sandbox.h"

#include <cstdlib>
#include <fstream>

namespace zul::test {
namespace {

// systemctl is the sandbox's recording stand-in, told by ZUL_FAKE_SYSTEMCTL_STATE what
// "is-active" says and by ZUL_FAKE_SYSTEMCTL_FAIL which commands fail.
class ServiceManagerTest : public SandboxedTest {
 protected:
  std::string Unit() { return FileContents(PathIn("systemd/Svc.service")); }
};

TEST_F(ServiceManagerTest, InstallWritesAQuotedBootUnitAndEnablesIt) {
  ASSERT_TRUE(InstallUnit("Svc", {"/opt/Tovira Zul/zul", "-service"}));
  EXPECT_EQ(Unit(),
            "[Unit]\nDescription=Svc\n\n"
            "[Service]\nType=notify\nExecStart=\"/opt/Tovira Zul/zul\" \"-service\"\n\n"
            "[Install]\nWantedBy=multi-user.target\n");
  EXPECT_EQ(SystemctlCalls(), "daemon-reload\nenable Svc.service\n");
  EXPECT_TRUE(IsUnitInstalled("Svc"));
}

TEST_F(ServiceManagerTest, ASecondInstallFailsAndLeavesTheUnitAsItWas) {
  ASSERT_TRUE(MakeDirectories(PathIn("systemd")));
  std::ofstream(PathIn("systemd/Svc.service")) << "# the administrator's own unit\n";
  EXPECT_FALSE(InstallUnit("Svc", {"/usr/bin/zul", "-service"}));
  EXPECT_EQ(Unit(), "# the administrator's own unit\n");
  EXPECT_EQ(SystemctlCalls(), "");
}

TEST_F(ServiceManagerTest, AUnitThatCannotBeEnabledIsNotLeftBehind) {
  setenv("ZUL_FAKE_SYSTEMCTL_FAIL", "enable", 1);
  EXPECT_FALSE(InstallUnit("Svc", {"/usr/bin/zul", "-service"}));
  EXPECT_FALSE(IsUnitInstalled("Svc"));
}

TEST_F(ServiceManagerTest, RemoveDisablesDeletesAndReloads) {
  ASSERT_TRUE(InstallUnit("Svc", {"/usr/bin/zul"}));
  ForgetSystemctlCalls();
  EXPECT_TRUE(RemoveUnit("Svc"));
  EXPECT_EQ(SystemctlCalls(), "disable Svc.service\ndaemon-reload\n");
  EXPECT_FALSE(IsUnitInstalled("Svc"));
  ForgetSystemctlCalls();
  EXPECT_FALSE(RemoveUnit("Svc"));
  EXPECT_EQ(SystemctlCalls(), "");
}

TEST_F(ServiceManagerTest, StartAndStopDoNotWaitAndRunningMeansActive) {
  EXPECT_TRUE(StartUnit("Svc"));
  EXPECT_TRUE(StopUnit("Svc"));
  EXPECT_EQ(SystemctlCalls(), "start --no-block Svc.service\nstop --no-block Svc.service\n");
  const std::pair<const char*, bool> states[] = {
      {"active", true}, {"inactive", false}, {"activating", false}, {"", false}};
  for (const auto& [state, running] : states) {
    setenv("ZUL_FAKE_SYSTEMCTL_STATE", state, 1);
    EXPECT_EQ(IsUnitActive("Svc"), running) << state;
  }
  setenv("ZUL_FAKE_SYSTEMCTL_FAIL", "start", 1);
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
