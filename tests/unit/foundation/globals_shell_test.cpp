/*
 * Runs the parts of TGlobals that manage the systemd service, shortcuts and the autostart entry,
 * with a fake systemctl and paths in the sandbox. The tests compare the files written and, for the
 * service, the recorded calls in their order, so the steps inside a test build on each other.
 */
#include "foundation/globals.h"

#include "platform/paths.h"
#include "tests/unit/support/sandbox.h"

#include <QFile>

#include <unistd.h>

#include <cstdlib>

namespace zul::test {
namespace {

bool Exists(const std::string& path) {
  return QFile::exists(QString::fromStdString(path));
}

class GlobalsShellTest : public GlobalsTest {
 protected:
  void SetUp() override {
    GlobalsTest::SetUp();
    // The fake systemctl reports this state, so the service counts as running once it is asked
    // for.
    setenv("ZUL_FAKE_SYSTEMCTL_STATE", "active", 1);
  }
  std::string UnitPath() { return PathIn("systemd/ToviraZulService.service"); }
  std::string StartupLink() { return PathIn("config/autostart/Tovira Zul.desktop"); }
};

TEST_F(GlobalsShellTest, TheServiceIsInstalledOnceWithThisProgramAndMinusService) {
  if (geteuid() != 0) GTEST_SKIP() << "only root manages the service";
  EXPECT_FALSE(Globals->IsServiceInstalled());
  ASSERT_TRUE(Globals->InstallService(""));
  const std::string unit = FileContents(UnitPath());
  EXPECT_NE(unit.find("\nExecStart=\"" + ExecutablePath() + "\" \"-service\"\n"), std::string::npos)
      << unit;
  EXPECT_TRUE(Globals->IsServiceInstalled());
  EXPECT_TRUE(Globals->IsServiceRunning());

  // A second install must leave the unit as it is and not reach systemctl: the call list below has
  // a single enable.
  EXPECT_FALSE(Globals->InstallService("")) << "the service exists already";
  EXPECT_EQ(FileContents(UnitPath()), unit);

  EXPECT_TRUE(Globals->StopZulService());
  EXPECT_TRUE(Globals->RemoveService());
  EXPECT_FALSE(Globals->IsServiceInstalled());
  // IsServiceInstalled was asked three times, before, between and after these steps, and has left
  // no call here.
  EXPECT_EQ(SystemctlCalls(),
            "daemon-reload\nenable ToviraZulService.service\nis-active ToviraZulService.service\n"
            "stop --no-block ToviraZulService.service\ndisable ToviraZulService.service\n"
            "daemon-reload\n");

  // A command line of its own: a quoted path with blanks stays one word.
  ASSERT_TRUE(Globals->InstallService("\"/opt/Tovira Zul/zul\" -service"));
  EXPECT_NE(FileContents(UnitPath()).find("\nExecStart=\"/opt/Tovira Zul/zul\" \"-service\"\n"),
            std::string::npos);
}

TEST_F(GlobalsShellTest, ShortcutsGetTheDesktopExtensionUnlessTheyEndWithItExactly) {
  // The ending is compared with regard to case, so b.DESKTOP gets a second one.
  const std::pair<const char*, const char*> cases[] = {
      {"a.desktop", "a.desktop"}, {"b.DESKTOP", "b.DESKTOP.desktop"}, {"c", "c.desktop"}};
  for (const auto& [given, written] : cases) {
    EXPECT_EQ(Globals->CreateShortcut("/usr/bin/zul", PathIn(given), 0, "", "-once", "Zul"), 0);
    EXPECT_TRUE(Exists(PathIn(written))) << given;
  }
  EXPECT_NE(FileContents(PathIn("c.desktop")).find("\nExec=\"/usr/bin/zul\" \"-once\"\n"),
            std::string::npos);
  // The loop above has made c.desktop a regular file, so nothing can be created below it. Failure
  // shows as a negative number, success as 0.
  EXPECT_LT(Globals->CreateShortcut("/usr/bin/zul", PathIn("c.desktop/x"), 0, "", "", ""), 0);
}

TEST_F(GlobalsShellTest, AutoStartPutsOneEntryInTheStartupFolderAndTakesItAway) {
  EXPECT_EQ(Globals->GetShellFolder("Startup"), PathIn("config/autostart"));
  EXPECT_EQ(Globals->GetShellFolder("Programs"), PathIn("data/applications"));
  Globals->SetAutoStart(false);  // nothing to remove
  Globals->SetAutoStart(true);
  Globals->SetAutoStart(true);
  // Switching on twice leaves one entry with this exact text, which starts the program without
  // arguments.
  EXPECT_EQ(FileContents(StartupLink()),
            "[Desktop Entry]\nType=Application\nName=Tovira Zul\nComment=Tovira Zul\nExec=\"" +
                ExecutablePath() + "\"\nTerminal=false\n");
  Globals->SetAutoStart(false);
  EXPECT_FALSE(Exists(StartupLink()));
}

}  // namespace
}  // namespace zul::test
