#include "platform/launcher.h"

#include "platform/detached_process.h"
#include "tests/unit/support/sandbox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <tuple>

namespace zul::test {
namespace {

// Programs started by the launcher write their arguments, one per line, to "<name>.out" in the
// sandbox. xdg-open and lp are such recorders too, found first on PATH.
class LauncherTest : public SandboxedTest {
 protected:
  void SetUp() override {
    SandboxedTest::SetUp();
    bin_ = PathIn("bin");
    ASSERT_EQ(mkdir(bin_.c_str(), 0700), 0);
    for (const char* name : {"recorder", "xdg-open", "lp"}) WriteRecorder(name);
    path_ = getenv("PATH") ? getenv("PATH") : "";
    // The old PATH stays behind the recorders, so their scripts still find tools such as mv.
    setenv("PATH", (bin_ + ":" + path_).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", path_.c_str(), 1);
    SandboxedTest::TearDown();
  }

  // The script writes to a .tmp file and renames it at the end, so whoever sees the .out file sees
  // all the arguments. The '%s\n' format keeps percent signs and backslashes in an argument
  // literal.
  void WriteRecorder(const std::string& name) {
    const std::string script = bin_ + "/" + name;
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                          << PathIn(name + ".tmp") << "'\nmv '" << PathIn(name + ".tmp") << "' '"
                          << PathIn(name + ".out") << "'\n";
    // The temporary stream above is closed by now, so the script is complete and no longer open
    // for writing when it is executed.
    chmod(script.c_str(), 0700);
  }

  // The recorded arguments once the detached program has written them; "(none)" after 10 s.
  std::string Recorded(const std::string& name) {
    QElapsedTimer waited;
    waited.start();
    const std::string out = PathIn(name + ".out");
    while (!QFile::exists(QString::fromStdString(out)) && waited.elapsed() < 10000)
      QThread::msleep(10);
    std::ifstream in(out);
    // A program started without arguments leaves an empty file and gives "", which differs from
    // "(none)".
    if (!in) return "(none)";
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string bin_, path_;
};

// The service runs with the umask 027 and its stop signals blocked; a task must inherit
// neither, or the files it writes would be unreadable to others and it could not be stopped.
// Without a mask of its own set, a program keeps the caller's (a user's 077 stays).
TEST_F(LauncherTest, AProgramStartsWithTheSetUmaskAndNoBlockedSignals) {
  const std::string probe = bin_ + "/probe";
  const std::string made = PathIn("made-by-the-task");
  std::ofstream(probe) << "#!/bin/sh\nrm -f '" << made
                       << "'\n{ umask; grep SigBlk /proc/self/status; } > '" << PathIn("probe.tmp")
                       << "'\n: > '" << made << "'\nmv '" << PathIn("probe.tmp") << "' '"
                       << PathIn("probe.out") << "'\n";
  chmod(probe.c_str(), 0700);
  const std::tuple<std::optional<unsigned>, const char*, mode_t> cases[] = {
      {022, "0022", 0644}, {std::nullopt, "0077", 0600}};
  for (const auto& [set, reported, fileMode] : cases) {
    SetDetachedProcessUmask(set);
    const mode_t umaskBefore = umask(077);
    sigset_t stop, before;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, &before);
    const bool started = LaunchWithVerb("", probe, {});
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    umask(umaskBefore);
    SetDetachedProcessUmask(std::nullopt);
    ASSERT_TRUE(started);
    EXPECT_EQ(Recorded("probe"), std::string(reported) + "\nSigBlk:\t0000000000000000\n");
    struct stat info {};
    ASSERT_EQ(stat(made.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, fileMode) << reported;
    std::remove(PathIn("probe.out").c_str());
  }
}

TEST_F(LauncherTest, AProgramThatCannotBeLoadedIsReportedAsNotStarted) {
  const std::string notAProgram = bin_ + "/not-a-program";
  std::ofstream(notAProgram) << "no interpreter line\n";
  chmod(notAProgram.c_str(), 0700);
  EXPECT_FALSE(LaunchWithVerb("open", notAProgram, {}));
}

TEST_F(LauncherTest, EveryArgumentReachesTheProgramAsItIsWithoutAShell) {
  const std::string marker = PathIn("created-by-a-shell");
  // A shell would change these: the empty argument would vanish, $HOME would expand and `id` would
  // run. Joined into one command line, the first two would read "a; touch <marker>" and create the
  // marker file.
  const std::vector<std::string> arguments = {"a;",   "touch " + marker,     "",        "$HOME",
                                              "`id`", "| tee x && echo > y", "'single'"};
  ASSERT_TRUE(LaunchWithVerb("open", bin_ + "/recorder", arguments));
  EXPECT_EQ(Recorded("recorder"),
            "a;\ntouch " + marker + "\n\n$HOME\n`id`\n| tee x && echo > y\n'single'\n");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(marker)));
}

TEST_F(LauncherTest, AProgramOnThePathStartsWithTheOpenVerbOrNone) {
  for (const char* verb : {"開啟", "", "OPEN"}) {
    // Without this, Recorded would return the previous round's file at once.
    QFile::remove(QString::fromStdString(PathIn("recorder.out")));
    EXPECT_TRUE(LaunchWithVerb(verb, "recorder", {"x"})) << verb;
    EXPECT_EQ(Recorded("recorder"), "x\n") << verb;
  }
}

TEST_F(LauncherTest, DocumentsGoToTheOpenerOrThePrinterByVerb) {
  const std::string document = PathIn("song.mp3");
  std::ofstream(document) << "la";
  // The argument list does not reach the opener: xdg-open records the document alone.
  EXPECT_TRUE(LaunchWithVerb("播放", document, {"ignored"}));
  EXPECT_EQ(Recorded("xdg-open"), document + "\n");
  EXPECT_TRUE(LaunchWithVerb("列印", document, {}));
  // The "--" ends the options of lp, so a document name that begins with a dash is still read as a
  // file.
  EXPECT_EQ(Recorded("lp"), "--\n" + document + "\n");
  QFile::remove(QString::fromStdString(PathIn("xdg-open.out")));
  EXPECT_TRUE(LaunchWithVerb("open", "http://127.0.0.1:9/page", {}));
  EXPECT_EQ(Recorded("xdg-open"), "http://127.0.0.1:9/page\n");
}

TEST_F(LauncherTest, UnknownVerbsAndMissingFilesStartNothing) {
  const std::string document = PathIn("notes.txt");
  std::ofstream(document) << "n";
  EXPECT_FALSE(LaunchWithVerb("edit", document, {}));
  // A program can be opened but not printed, although the same verb works for a document.
  EXPECT_FALSE(LaunchWithVerb("print", bin_ + "/recorder", {}));
  EXPECT_FALSE(LaunchWithVerb("open", PathIn("missing/program"), {}));
  EXPECT_FALSE(LaunchWithVerb("open", "", {}));
  EXPECT_FALSE(LaunchWithVerb("open", "no-such-program-anywhere", {}));
  // A refused start that ran anyway would have begun before this one has written.
  ASSERT_TRUE(LaunchWithVerb("open", "recorder", {"after"}));
  EXPECT_EQ(Recorded("recorder"), "after\n");
  for (const std::string name : {"xdg-open", "lp"})
    EXPECT_FALSE(QFile::exists(QString::fromStdString(PathIn(name + ".out")))) << name;
}

TEST_F(LauncherTest, AScriptRunsDetachedInASessionOfItsOwnWithoutInputOrOutput) {
  const std::string script = PathIn("detached.sh");
  // The session id is field 6 of the shell's /proc stat line; the stat line of the parent
  // would name the caller.
  std::ofstream(script) << "read -r stat < /proc/$$/stat\n"
                        << "set -- $stat\n"
                        << "printf '%s\\n' \"$6\" \"$(readlink /proc/$$/fd/0)\" "
                        << "\"$(readlink /proc/$$/fd/1)\" > '" << PathIn("recorder.tmp") << "'\n"
                        << "mv '" << PathIn("recorder.tmp") << "' '" << PathIn("recorder.out")
                        << "'\n";
  ASSERT_TRUE(StartShellScriptDetached(script));
  const std::string recorded = Recorded("recorder");
  // This alone would also pass for "(none)"; the next check fails if the script never reported.
  EXPECT_NE(recorded.substr(0, recorded.find('\n')), std::to_string(getsid(0))) << recorded;
  // The leading line end ties the match to the lines after the session id. $$ is still the
  // script's own shell inside $(...), so both links describe the descriptors the script was
  // started with.
  EXPECT_NE(recorded.find("\n/dev/null\n/dev/null\n"), std::string::npos) << recorded;
}

}  // namespace
}  // namespace zul::test
