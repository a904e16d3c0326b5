#include "platform/paths.h"

#include "tests/unit/support/sandbox.h"

#include <cstdlib>

namespace zul::test {
namespace {

TEST(ChooseLogDir, InstalledProgramsLogWhereUsersAndSystemdLook) {
  const std::string bin = "/usr/bin/";
  struct Case {
    const char* what;
    TLogDirFacts facts;
    const char* service;
    const char* user;
  };
  const Case cases[] = {
      {"installed", {"", bin, bin, "/home/ann/.local/state"},
       "/var/log/tovira-zul/", "/home/ann/.local/state/tovira-zul/"},
      {"installed, state folder with a slash", {"", bin, bin, "/st/"},
       "/var/log/tovira-zul/", "/st/tovira-zul/"},
      {"build tree", {"", "/src/build/dev/app/", bin, "/st"},
       "/src/build/dev/app/", "/src/build/dev/app/"},
      {"a folder below the installed one", {"", "/usr/bin/x/", bin, "/st"},
       "/usr/bin/x/", "/usr/bin/x/"},
      {"installed folder missing", {"", "/usr/bin/", "", "/st"}, "/usr/bin/", "/usr/bin/"},
      {"ZUL_HOME over an installed program", {"/srv/zul", bin, bin, "/st"},
       "/srv/zul/", "/srv/zul/"},
      {"ZUL_HOME over a build tree", {"/srv/zul/", "/b/", bin, "/st"}, "/srv/zul/", "/srv/zul/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseLogDir(TLogOwner::Service, c.facts), c.service) << c.what;
    EXPECT_EQ(ChooseLogDir(TLogOwner::User, c.facts), c.user) << c.what;
  }
}

class LogDirTest : public SandboxedTest {};

TEST_F(LogDirTest, ARunFromTheBuildTreeLogsBesideTheExecutable) {
  EXPECT_EQ(LogDir(TLogOwner::Service), PathIn("home/"));
  unsetenv("ZUL_HOME");
  const std::string exe = ExecutablePath();
  const std::string beside = exe.substr(0, exe.rfind('/') + 1);
  EXPECT_EQ(LogDir(TLogOwner::Service), beside);
  EXPECT_EQ(LogDir(TLogOwner::User), beside);
}

}  // namespace
}  // namespace zul::test
