#include "platform/install_location.h"

#include "tests/unit/support/sandbox.h"

#include <sys/stat.h>
#include <unistd.h>

namespace zul::test {
namespace {

class InstallLocationTest : public SandboxedTest {};

TEST_F(InstallLocationTest, OnlyAPackageBuildInItsBinFolderIsAPackageInstall) {
  const std::string bin = PathIn("usr-bin");
  ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
  // A merged /usr: /bin is a link to /usr/bin.
  ASSERT_EQ(symlink(bin.c_str(), PathIn("bin").c_str()), 0);
  const struct {
    bool packaged;
    std::string executable;
    bool expected;
  } cases[] = {
      {true, bin + "/zul", true},      {true, PathIn("bin") + "/zul", true},
      {false, bin + "/zul", false},    {true, PathIn("opt") + "/zul", false},
      {true, bin + "/sub/zul", false}, {true, "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsPackageLocation(c.packaged, c.executable, bin), c.expected)
        << c.packaged << " " << c.executable;
    // Installed by cmake --install counts as installed too, for the log folders.
    if (c.packaged) {
      EXPECT_EQ(IsInBinDir(c.executable, bin), c.expected) << c.executable;
    }
  }
}

}  // namespace
}  // namespace zul::test
