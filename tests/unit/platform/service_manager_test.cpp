/*
 * Checks how service units are written, enabled, started, stopped and removed without changing the
 * machine's own systemd. Units land in the sandbox's systemd folder, and the recorded systemctl
 * calls are compared as exact text, which fixes their order and arguments. Environment variables
 * set in a test steer the failures and states. One test also hands the written unit to the real
 * systemd-analyze, where that works.
 */
#include "platform/service_manager.h"

#include "platform/paths.h"
#include "tests/unit/support/sandbox.h"

#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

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

TEST_F(ServiceManagerTest, InstallWritesAQuotedBootUnitThatWaitsForTheNetworkAndEnablesIt) {
  ASSERT_TRUE(InstallUnit("Svc", "A service", {"/opt/Tovira Zul/zul", "-service"}));
  EXPECT_EQ(Unit(),
            "[Unit]\nDescription=A service\n"
            "Wants=network-online.target\nAfter=network-online.target\n"
            "StartLimitIntervalSec=300\nStartLimitBurst=5\n\n"
            "[Service]\nType=notify\nExecStart=\"/opt/Tovira Zul/zul\" \"-service\"\n"
            "Restart=on-failure\nRestartSec=10\n\n"
            "[Install]\nWantedBy=multi-user.target\n");
  // The reload comes first so that systemd knows the new file by the time it is enabled.
  EXPECT_EQ(SystemctlCalls(), "daemon-reload\nenable Svc.service\n");
  EXPECT_TRUE(IsUnitInstalled("Svc"));
}

// systemd's own verdict on a unit file: whether it passed, and every complaint it printed
// (systemd warns and still passes a setting it ignores).
struct TVerdict {
  bool Passed = false;
  std::string Output;
};

TVerdict Verify(const std::string& unitPath) {
  QProcess analyze;
  analyze.setProcessChannelMode(QProcess::MergedChannels);
  analyze.start(
      QStringLiteral("systemd-analyze"),
      {QStringLiteral("verify"), QStringLiteral("--man=no"), QString::fromStdString(unitPath)});
  TVerdict verdict;
  // A tool that does not start or runs longer than a minute yields the default verdict, which
  // counts as not passed.
  if (!analyze.waitForFinished(60000)) return verdict;
  // The exit code means something only after a normal exit, so a crash is ruled out first.
  verdict.Passed = analyze.exitStatus() == QProcess::NormalExit && analyze.exitCode() == 0;
  verdict.Output = analyze.readAll().toStdString();
  return verdict;
}

TEST_F(ServiceManagerTest, TheWrittenUnitPassesSystemdsVerification) {
  if (QStandardPaths::findExecutable(QStringLiteral("systemd-analyze")).isEmpty())
    GTEST_SKIP() << "systemd-analyze is not installed (the systemd package)";
  ASSERT_TRUE(MakeDirectories(PathIn("plain")));
  // A minimal unit serves as a control: if even this one fails or draws a complaint, the
  // surroundings are to blame and the test is skipped.
  std::ofstream(PathIn("plain/Plain.service")) << "[Service]\nExecStart=/bin/true\n";
  const TVerdict plain = Verify(PathIn("plain/Plain.service"));
  if (!plain.Passed || !plain.Output.empty())
    GTEST_SKIP() << "systemd-analyze cannot verify units here: " << plain.Output;

  // The command must be one that exists, because the verification also checks that the executable
  // can be found.
  ASSERT_TRUE(InstallUnit("Svc", "A service", {"/bin/true", "-service"}));
  const TVerdict verdict = Verify(PathIn("systemd/Svc.service"));
  EXPECT_TRUE(verdict.Passed) << verdict.Output;
  EXPECT_EQ(verdict.Output, "");
}

TEST_F(ServiceManagerTest, ASecondInstallFailsAndLeavesTheUnitAsItWas) {
  ASSERT_TRUE(MakeDirectories(PathIn("systemd")));
  std::ofstream(PathIn("systemd/Svc.service")) << "# the administrator's own unit\n";
  EXPECT_FALSE(InstallUnit("Svc", "A service", {"/usr/bin/zul", "-service"}));
  EXPECT_EQ(Unit(), "# the administrator's own unit\n");
  // The refusal comes before any systemctl call, so an existing unit is neither reloaded nor
  // enabled.
  EXPECT_EQ(SystemctlCalls(), "");
}

TEST_F(ServiceManagerTest, AUnitThatCannotBeEnabledIsNotLeftBehind) {
  setenv("ZUL_FAKE_SYSTEMCTL_FAIL", "enable", 1);
  EXPECT_FALSE(InstallUnit("Svc", "A service", {"/usr/bin/zul", "-service"}));
  // The file is taken away again after the failed enable; if it stayed, a later attempt would be
  // refused as a second install.
  EXPECT_FALSE(IsUnitInstalled("Svc"));
}

TEST_F(ServiceManagerTest, RemoveDisablesDeletesAndReloads) {
  ASSERT_TRUE(InstallUnit("Svc", "A service", {"/usr/bin/zul"}));
  // Drops the calls made by the install, so the log below holds those of the removal alone.
  ForgetSystemctlCalls();
  EXPECT_TRUE(RemoveUnit("Svc"));
  EXPECT_EQ(SystemctlCalls(), "disable Svc.service\ndaemon-reload\n");
  EXPECT_FALSE(IsUnitInstalled("Svc"));
  ForgetSystemctlCalls();
  // Without a unit file the removal fails before it reaches systemctl.
  EXPECT_FALSE(RemoveUnit("Svc"));
  EXPECT_EQ(SystemctlCalls(), "");
}

TEST_F(ServiceManagerTest, StartAndStopDoNotWaitAndRunningMeansActive) {
  EXPECT_TRUE(StartUnit("Svc"));
  EXPECT_TRUE(StopUnit("Svc"));
  // With --no-block systemctl returns once the job is queued, so a true result does not say that
  // the service has started or stopped.
  EXPECT_EQ(SystemctlCalls(), "start --no-block Svc.service\nstop --no-block Svc.service\n");
  // Only the exact word counts: a service that is still activating is not yet running.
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
  EXPECT_FALSE(InstallUnit("Svc", "A service", {"/usr/bin/zul"}));
  // The failed install must leave no unit file either.
  EXPECT_FALSE(IsUnitInstalled("Svc"));
}

TEST(SystemdQuote, KeepsEveryWordWhole) {
  // Inside a unit's command line, % starts a specifier and $ a variable, so both are doubled: 50%
  // becomes "50%%". Quotes and backslashes get a backslash, control characters become escapes such
  // as \n and \x01, and an empty word stays visible as a pair of quotes.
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
