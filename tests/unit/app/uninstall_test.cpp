#include "app/uninstall.h"

#include "app/removal_script.h"
#include "app/uninstall_prompts.h"
#include "app/uninstall_texts.h"
#include "foundation/globals.h"
#include "platform/paths.h"
#include "tests/unit/support/sandbox.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <vector>

namespace zul::test {
namespace {

// Uses lstat(), so a link whose target is gone still counts as existing.
bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

// The folder must exist already; otherwise no file is made and nothing is reported.
void Touch(const std::string& path) {
  std::ofstream(path) << "x";
}

// The pid of a process that has ended and been reaped.
pid_t EndedProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  // Until it is waited for, an ended child is a zombie that still answers kill -0, and the
  // script's waiting loop would go on.
  waitpid(child, nullptr, 0);
  return child;
}

// Runs the script with /bin/sh from the sandbox folder and waits for it.
int RunScript(const std::string& script, const std::string& cwd) {
  QProcess shell;
  shell.setWorkingDirectory(QString::fromStdString(cwd));
  shell.start("/bin/sh", {QString::fromStdString(script)});
  // Covers a shell that did not start as well as one still running after 30 seconds.
  if (!shell.waitForFinished(30000)) return -1;
  return shell.exitCode();
}

TEST(RemovalScriptTest, HoldsTheStepsOfTheRemovalInOrder) {
  EXPECT_EQ(RemovalScript("/opt/zul/", "zul", 4242),
            "#!/bin/sh\n"
            "cd -- '/opt/zul/' || exit 1\n"
            "while kill -0 4242 2>/dev/null; do sleep 1; done\n"
            "rm -f -- 'zul'\n"
            "if [ -e 'zul' ]; then exit 1; fi\n"
            "rm -f zul-desktop.so\n"
            "rm -f Events.log\n"
            "rm -f ReadMe.txt\n"
            "rm -f Rem.sh\n"
            "cd ..\n"
            "rmdir -- '/opt/zul/'\n");
}

class RemovalScriptRunTest : public SandboxedTest {};

// Names that a shell would split, expand or run if they were not quoted.
TEST_F(RemovalScriptRunTest, NamesWithBlanksQuotesAndDollarsRemoveExactlyTheirFiles) {
  const std::string parent = PathIn("apps");
  const std::string folder = parent + "/Tovira 'Zul' $HOME `touch hacked` \"x\"/";
  const std::string file = "-z'u $(touch hacked) *";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
  for (const std::string& name :
       {file, std::string("zul-desktop.so"), std::string("Events.log"), std::string("ReadMe.txt")})
    Touch(folder + name);
  Touch(parent + "/keep");
  const std::string script = folder + kRemovalScriptName;
  std::ofstream(script) << RemovalScript(folder, file, EndedProcess());

  EXPECT_EQ(RunScript(script, Dir()), 0);
  EXPECT_FALSE(Exists(folder)) << "the folder goes once it is empty";
  EXPECT_TRUE(Exists(parent + "/keep"));
  EXPECT_FALSE(Exists(PathIn("hacked")) || Exists(parent + "/hacked") || Exists(folder + "hacked"));
}

TEST_F(RemovalScriptRunTest, AFolderWithOtherFilesStaysWithThem) {
  const std::string folder = PathIn("app") + "/";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  Touch(folder + "zul");
  // A file the script does not know. It keeps rmdir from removing the folder, so the exit status
  // is not checked here.
  Touch(folder + "Zul - root.log");
  const std::string script = folder + kRemovalScriptName;
  std::ofstream(script) << RemovalScript(folder, "zul", EndedProcess());

  RunScript(script, Dir());
  EXPECT_FALSE(Exists(folder + "zul"));
  EXPECT_FALSE(Exists(script));
  EXPECT_TRUE(Exists(folder + "Zul - root.log"));
}

class UninstallTargetTest : public SandboxedTest {};

// The sandbox sets ZUL_HOME, which moves the logs only: the script removes the program itself.
TEST_F(UninstallTargetTest, IsTheRunningExecutableInItsOwnFolder) {
  const TUninstallTarget target = TUninstallTarget::OfThisProcess();
  EXPECT_EQ(target.Folder + target.File, ExecutablePath());
  EXPECT_EQ(target.Process, getpid());
}

// Blanks around the answer and its case do not matter, but the whole word does: "yess" and "y y"
// start with a valid answer and are still refused.
TEST(UninstallAnswerTest, OnlyYesOrYIsYes) {
  for (const char* yes : {"y", "Y", "yes", "YES", " yes "}) EXPECT_TRUE(IsYesAnswer(yes)) << yes;
  for (const char* no : {"", "n", "no", "yess", "ja", "y y", "1"})
    EXPECT_FALSE(IsYesAnswer(no)) << no;
}

// Answers the confirmation as told and records what the uninstaller said.
class FakePrompts : public TUninstallPrompts {
 public:
  explicit FakePrompts(bool yes) : yes_(yes) {}
  void Warn(const std::string&, const std::string& text) override {
    said.push_back("warn " + text);
  }
  bool Confirm(const std::string& caption, const std::string& text) override {
    said.push_back("ask " + caption + ": " + text);
    return yes_;
  }
  void Inform(const std::string&, const std::string& text) override {
    said.push_back("inform " + text);
  }
  // Holds all messages in the order they came, each with its kind in front, so back() is the last
  // thing the user was told.
  std::vector<std::string> said;

 private:
  bool yes_;
};

// A program folder with the program, the autostart entry, the menu folder and the service.
class UninstallTest : public GlobalsTest {
 protected:
  void SetUp() override {
    GlobalsTest::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "the uninstaller removes the machine's settings as root";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(ProgramFolder())));
    Touch(ProgramFolder() + "zul");
    Globals->SetAutoStart(true);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(MenuFolder())));
    Touch(MenuFolder() + "/Tovira Zul.desktop");
    ASSERT_TRUE(Globals->InstallService(""));
    Globals->Registry.WriteString("Username", "someone");
    TRegistry machine;
    machine.SetRootKey(RootKey::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(machine.OpenKey(UninstallEntry(), true));
    machine.WriteString("DisplayName", "Tovira Zul");
    ForgetSystemctlCalls();
  }

  // The executable's folder, away from ZUL_HOME (the sandbox's "home", which holds the logs).
  std::string ProgramFolder() { return PathIn("program/"); }
  static std::string MenuFolder() { return Globals->GetShellFolder("Programs") + "/Tovira"; }
  static std::string UninstallEntry() {
    return "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tovira Zul";
  }
  std::string StartupLink() { return PathIn("config/autostart/Tovira Zul.desktop"); }

  TUninstallTarget Target(bool packaged) {
    TUninstallTarget target;
    target.Packaged = packaged;
    target.Folder = ProgramFolder();
    target.File = "zul";
    target.Process = 4242;
    target.StartScript = [this](const std::string& script) {
      started.push_back(script);
      return true;
    };
    return target;
  }

  bool MachineKeyExists(const std::string& key) {
    TRegistry machine;
    machine.SetRootKey(RootKey::HKEY_LOCAL_MACHINE);
    return machine.KeyExists(key);
  }

  std::vector<std::string> started;
};

TEST_F(UninstallTest, NoChangesNothing) {
  FakePrompts prompts(false);
  EXPECT_EQ(Uninstall(prompts, Target(false)), UninstallResult::Declined);
  EXPECT_EQ(prompts.said, std::vector<std::string>{std::string("ask Tovira Zul v2.1.4: ") +
                                                   texts::kUninstallQuestion});
  EXPECT_EQ(SystemctlCalls(), "is-active ToviraZulService.service\n");
  EXPECT_TRUE(Globals->IsServiceInstalled());
  EXPECT_TRUE(Exists(StartupLink()));
  EXPECT_TRUE(Exists(MenuFolder() + "/Tovira Zul.desktop"));
  EXPECT_TRUE(MachineKeyExists("Software\\Hollenby\\Zul"));
  EXPECT_TRUE(MachineKeyExists(UninstallEntry()));
  EXPECT_FALSE(Exists(ProgramFolder() + "Rem.sh"));
  EXPECT_TRUE(started.empty());
}

TEST_F(UninstallTest, YesRemovesEverythingAndStartsTheScriptAfterTheLastMessage) {
  setenv("ZUL_FAKE_SYSTEMCTL_STATE", "active", 1);
  FakePrompts prompts(true);
  EXPECT_EQ(Uninstall(prompts, Target(false)), UninstallResult::Removed);
  EXPECT_EQ(prompts.said.back(), "inform Uninstall complete.");
  // The administrator check, the running check, then stop and removal.
  EXPECT_EQ(SystemctlCalls(),
            "is-active ToviraZulService.service\nis-active ToviraZulService.service\n"
            "stop --no-block ToviraZulService.service\ndisable ToviraZulService.service\n"
            "daemon-reload\n");
  EXPECT_FALSE(Globals->IsServiceInstalled());
  EXPECT_FALSE(Exists(StartupLink()));
  EXPECT_FALSE(Exists(MenuFolder()));
  EXPECT_FALSE(MachineKeyExists("Software\\Hollenby\\Zul"));
  EXPECT_FALSE(MachineKeyExists(UninstallEntry()));
  EXPECT_EQ(FileContents(ProgramFolder() + "Rem.sh"), RemovalScript(ProgramFolder(), "zul", 4242));
  EXPECT_EQ(started, std::vector<std::string>{ProgramFolder() + "Rem.sh"});
}

TEST_F(UninstallTest, APackageInstallLeavesItsFilesAndSaysHowToRemoveThem) {
  FakePrompts prompts(true);
  EXPECT_EQ(Uninstall(prompts, Target(true)), UninstallResult::Removed);
  EXPECT_EQ(prompts.said.back(),
            "inform Uninstall complete.\nThe program files belong to its package; remove them "
            "with: sudo apt remove tovira-zul tovira-zul-service");
  EXPECT_FALSE(Globals->IsServiceInstalled());
  EXPECT_FALSE(Exists(StartupLink()));
  EXPECT_FALSE(MachineKeyExists("Software\\Hollenby\\Zul"));
  EXPECT_FALSE(Exists(ProgramFolder() + "Rem.sh"));
  EXPECT_TRUE(Exists(ProgramFolder() + "zul"));
  EXPECT_TRUE(started.empty());
}

}  // namespace
}  // namespace zul::test
