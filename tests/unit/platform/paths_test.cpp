/*
 * Checks where logs go, first with ChooseLogDir on made-up facts, then with LogDir in the running
 * test program. ZUL_HOME wins over everything; without it an installed program separates service
 * and user logs, and a build tree keeps both beside the executable.
 */
#include "platform/paths.h"

#include "tests/unit/support/sandbox.h"

#include <cstdlib>

namespace zul::test {
namespace {

TEST(ChooseLogDir, InstalledProgramsLogWhereUsersAndSystemdLook) {
  struct Case {
    const char* what;
    TLogDirFacts facts;
    const char* service;
    const char* user;
  };
  // Each result ends in a single slash whether or not the input did: "/srv/zul" and "/srv/zul/"
  // both give "/srv/zul/".
  const Case cases[] = {
      {"installed", {"", "/usr/bin/", true, "/home/ann/.local/state"},
       "/var/log/tovira-zul/", "/home/ann/.local/state/tovira-zul/"},
      {"installed, state folder with a slash", {"", "/usr/bin/", true, "/st/"},
       "/var/log/tovira-zul/", "/st/tovira-zul/"},
      {"build tree", {"", "/src/build/dev/app/", false, "/st"},
       "/src/build/dev/app/", "/src/build/dev/app/"},
      {"ZUL_HOME over an installed program", {"/srv/zul", "/usr/bin/", true, "/st"},
       "/srv/zul/", "/srv/zul/"},
      {"ZUL_HOME over a build tree", {"/srv/zul/", "/b/", false, "/st"}, "/srv/zul/", "/srv/zul/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseLogDir(TLogOwner::Service, c.facts), c.service) << c.what;
    EXPECT_EQ(ChooseLogDir(TLogOwner::User, c.facts), c.user) << c.what;
  }
}

class LogDirTest : public SandboxedTest {};

TEST_F(LogDirTest, ARunFromTheBuildTreeLogsBesideTheExecutable) {
  // ZUL_HOME is still set at this point; once it is unset, the executable's folder decides.
  EXPECT_EQ(LogDir(TLogOwner::Service), PathIn("home/"));
  unsetenv("ZUL_HOME");
  const std::string exe = ExecutablePath();
  // The + 1 keeps the slash, so "/b/test" gives "/b/".
  const std::string beside = exe.substr(0, exe.rfind('/') + 1);
  EXPECT_EQ(LogDir(TLogOwner::Service), beside);
  EXPECT_EQ(LogDir(TLogOwner::User), beside);
}

}  // namespace
}  // namespace zul::test
