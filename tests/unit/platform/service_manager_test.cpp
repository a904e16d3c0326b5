#include "platform/service_manager.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "tests/unit/support/sandbox.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace zul::test {
namespace {

// systemctl is the sandbox's recording stand-in, told by ZUL_FAKE_SYSTEMCTL_STATE what
// "is-active" says and by ZUL_FAKE_SYSTEMCTL_FAIL which commands fail; it enables a packaged
// unit by a link, as systemctl does.
class ServiceManagerTest : public SandboxedTest {
 protected:
  std::string Unit() { return FileContents(PathIn("systemd/Svc.service")); }
  void ShipUnit() {
    ASSERT_TRUE(MakeDirectories(PathIn("units")));
    std::ofstream(PathIn("units/Svc.service")) << "# the package's\n";
  }
};

TEST_F(ServiceManagerTest, InstallWritesTheHardenedUnitWithItsCommandAndFolderAndEnablesIt) {
  ASSERT_TRUE(InstallUnit("Svc", {"/opt/Tovira Zul/zul", "-service"}));
  const std::string unit = Unit();
  for (const char* line :
       {"\nExecStart=\"/opt/Tovira Zul/zul\" \"-service\"\nReadWritePaths=\"/opt/Tovira Zul\"\n",
        "\nType=notify\n", "\nWants=network-online.target\n", "\nUMask=0027\n",
        "\nStateDirectory=tovira-zul\n", "\nLogsDirectory=tovira-zul\n",
        "\nWantedBy=multi-user.target\n"})
    EXPECT_NE(unit.find(line), std::string::npos) << line << "\nin\n" << unit;
  EXPECT_EQ(unit.find("@ZUL_"), std::string::npos) << unit;
  EXPECT_EQ(SystemctlCalls(), "daemon-reload\nenable Svc.service\n");
  EXPECT_TRUE(IsUnitInstalled("Svc"));
}

TEST_F(ServiceManagerTest, APackagedUnitIsEnabledAndDisabledButNeverWrittenOrDeleted) {
  ShipUnit();
  EXPECT_FALSE(IsUnitInstalled("Svc"));
  ForgetSystemctlCalls();
  ASSERT_TRUE(InstallUnit("Svc", {"/opt/zul/zul", "-service"}));
  EXPECT_EQ(SystemctlCalls(), "enable Svc.service\n");
  EXPECT_FALSE(FileExists(UnitFilePath("Svc")));
  EXPECT_TRUE(IsUnitInstalled("Svc"));
  ForgetSystemctlCalls();
  EXPECT_TRUE(RemoveUnit("Svc"));
  EXPECT_EQ(SystemctlCalls(), "is-enabled Svc.service\ndisable Svc.service\n");
  EXPECT_EQ(FileContents(PathIn("units/Svc.service")), "# the package's\n");
  EXPECT_FALSE(IsUnitInstalled("Svc"));
  EXPECT_FALSE(RemoveUnit("Svc"));
  setenv("ZUL_FAKE_SYSTEMCTL_FAIL", "enable", 1);
  EXPECT_FALSE(InstallUnit("Svc", {"/opt/zul/zul"}));
}

TEST_F(ServiceManagerTest, AWrittenUnitBesideAPackagedOneIsTheOneRemoved) {
  ASSERT_TRUE(InstallUnit("Svc", {"/opt/zul/zul"}));
  ShipUnit();
  EXPECT_FALSE(InstallUnit("Svc", {"/opt/zul/zul"}));
  EXPECT_TRUE(IsUnitInstalled("Svc"));
  ASSERT_TRUE(RemoveUnit("Svc"));
  EXPECT_FALSE(FileExists(UnitFilePath("Svc")));
  EXPECT_TRUE(FileExists(PathIn("units/Svc.service")));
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
  std::ofstream(PathIn("plain/Plain.service")) << "[Service]\nExecStart=/bin/true\n";
  const TVerdict plain = Verify(PathIn("plain/Plain.service"));
  if (!plain.Passed || !plain.Output.empty())
    GTEST_SKIP() << "systemd-analyze cannot verify units here: " << plain.Output;

  ASSERT_TRUE(InstallUnit("Svc", {"/bin/true", "-service"}));
  const TVerdict verdict = Verify(PathIn("systemd/Svc.service"));
  EXPECT_TRUE(verdict.Passed) << verdict.Output;
  EXPECT_EQ(verdict.Output, "");
}

// The overall exposure systemd rates a unit with, or -1 when it gave none.
double Exposure(const std::string& unitPath) {
  QProcess analyze;
  analyze.setProcessChannelMode(QProcess::MergedChannels);
  analyze.start(QStringLiteral("systemd-analyze"),
                {QStringLiteral("security"), QStringLiteral("--offline=yes"),
                 QString::fromStdString(unitPath)});
  if (!analyze.waitForFinished(60000)) return -1;
  const QString output = QString::fromUtf8(analyze.readAll());
  const QRegularExpressionMatch figure =
      QRegularExpression(QStringLiteral("Overall exposure level for .*: (\\d+\\.\\d)"))
          .match(output);
  return figure.hasMatch() ? figure.captured(1).toDouble() : -1;
}

// Both forms of the unit, the packaged one and the one a program run from a folder writes, keep
// systemd's exposure rating at "medium" or better.
TEST_F(ServiceManagerTest, BothFormsOfTheUnitAreRatedAtMostMediumExposure) {
  if (QStandardPaths::findExecutable(QStringLiteral("systemd-analyze")).isEmpty())
    GTEST_SKIP() << "systemd-analyze is not installed (the systemd package)";
  ASSERT_TRUE(InstallUnit("Svc", {"/opt/Tovira Zul/zul", "-service"}));
  for (const std::string& unit :
       {PathIn("systemd/Svc.service"), std::string(ZUL_PACKAGED_UNIT_FILE)}) {
    const double exposure = Exposure(unit);
    EXPECT_GE(exposure, 0) << unit;
    EXPECT_LE(exposure, 6.9) << unit;
  }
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
  // A path list expands no variables.
  EXPECT_EQ(SystemdQuotePath("/opt/$zul 50%"), "\"/opt/$zul 50%%\"");
}

}  // namespace
}  // namespace zul::test
