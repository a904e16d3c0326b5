/*
 * Checks that a shared library is loaded only if other users could not have replaced it. The tests
 * vary the mode, owner or link of a file and the folders above it, then read the error. Most use a
 * text file that can never load, so the result is null either way and only the message tells a
 * refusal from an attempt that reached dlopen. The last test loads a real library and looks up
 * symbols in it.
 */
#include "platform/trusted_module.h"

#include "platform/paths.h"
#include "tests/unit/support/sandbox.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace zul::test {
namespace {

class TrustedModuleTest : public SandboxedTest {
 protected:
  // A file that is no module, in the folder outer/inner of the sandbox.
  std::string PlaceFile() {
    EXPECT_TRUE(MakeDirectories(PathIn("outer/inner"), 0755));
    // chmod is not cut down by the umask, so the rights are exactly these whatever the
    // environment.
    chmod(PathIn("outer").c_str(), 0755);
    const std::string path = PathIn("outer/inner/zul-desktop.so");
    std::ofstream(path) << "not a module";
    chmod(path.c_str(), 0644);
    return path;
  }
};

TEST_F(TrustedModuleTest, AModuleOthersCouldReplaceIsRefusedBeforeItIsOpened) {
  // The sticky bit has two outcomes. On the folder holding the file, 01777 is refused because a
  // new file may still be added; one level up it is accepted, because inner cannot be moved away
  // by others.
  const struct {
    const char* entry;  // relative to the sandbox
    mode_t mode;
    bool refused;
  } cases[] = {
      {"outer/inner/zul-desktop.so", 0666, true},
      {"outer/inner/zul-desktop.so", 0664, true},
      {"outer/inner", 0775, true},
      {"outer/inner", 0757, true},
      {"outer/inner", 01777, true},  // anyone may still add a file of that name
      {"outer", 0777, true},         // anyone may move inner away and put another in its place
      {"outer", 01777, false},       // as /tmp: nobody may move what is not theirs
      {"outer/inner", 0700, false},
  };
  for (const auto& c : cases) {
    // The mode appears in decimal here: 0666 is shown as 438.
    SCOPED_TRACE(std::string(c.entry) + " " + std::to_string(c.mode));
    const std::string path = PlaceFile();
    ASSERT_EQ(chmod(PathIn(c.entry).c_str(), c.mode), 0);
    std::string error;
    EXPECT_EQ(LoadTrustedModule(path, error), nullptr);
    if (c.refused) {
      // Searching backwards from position 0 can match only at the start, so this requires the
      // message to begin with the refusal and the entry at fault.
      EXPECT_EQ(error.rfind("refusing to load " + path + ": " + PathIn(c.entry), 0), 0u) << error;
      EXPECT_NE(error.find("others may write to it"), std::string::npos) << error;
    } else {
      // Trusted, and then dlopen's own reason why the file is no module.
      EXPECT_EQ(error.rfind("cannot load " + path + ": ", 0), 0u) << error;
    }
    // The rights are put back before the next case; otherwise a folder left open would be refused
    // in place of the entry under test.
    chmod(PathIn(c.entry).c_str(),
          c.entry == std::string("outer/inner/zul-desktop.so") ? 0644 : 0755);
  }
}

TEST_F(TrustedModuleTest, ALinkIsJudgedByWhereItLeads) {
  const std::string target = PlaceFile();
  // The link's own folder stays closed to others, so only following the link can reveal the open
  // one.
  ASSERT_EQ(chmod(PathIn("outer/inner").c_str(), 0777), 0);
  ASSERT_TRUE(MakeDirectories(PathIn("safe"), 0755));
  const std::string link = PathIn("safe/zul-desktop.so");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  std::string error;
  EXPECT_EQ(LoadTrustedModule(link, error), nullptr);
  EXPECT_NE(error.find(PathIn("outer/inner") + ": others may write to it"), std::string::npos)
      << error;
}

TEST_F(TrustedModuleTest, AModuleOfAnotherUserIsRefused) {
  // Only root may give a file away, so the test is skipped for other users.
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user";
  const std::string path = PlaceFile();
  // The group id of -1 leaves the group unchanged.
  ASSERT_EQ(chown(path.c_str(), 4242, static_cast<gid_t>(-1)), 0);
  std::string error;
  EXPECT_EQ(LoadTrustedModule(path, error), nullptr);
  EXPECT_NE(error.find("it belongs to another user"), std::string::npos) << error;
}

TEST_F(TrustedModuleTest, AMissingModuleOrARelativePathNamesTheFile) {
  ASSERT_TRUE(MakeDirectories(PathIn("lib"), 0755));
  const std::string missing = PathIn("lib/zul-desktop.so");
  // The same text is used for both calls, so the second must replace the first message with its
  // own.
  std::string error;
  EXPECT_EQ(LoadTrustedModule(missing, error), nullptr);
  EXPECT_EQ(error.rfind("cannot load " + missing + ": ", 0), 0u) << error;
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;

  EXPECT_EQ(LoadTrustedModule("zul-desktop.so", error), nullptr);
  EXPECT_NE(error.find("not an absolute path"), std::string::npos) << error;
}

TEST_F(TrustedModuleTest, ASystemLibraryLoadsAndItsSymbolsAreFound) {
  // Asks the dynamic linker which loaded library holds getpid, since the path of the C library
  // differs between systems.
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&getpid), &info), 0);
  const std::string path = info.dli_fname;
  std::string error;
  void* module = LoadTrustedModule(path, error);
  ASSERT_NE(module, nullptr) << error;
  EXPECT_NE(ModuleSymbol(module, path, "getpid", error), nullptr) << error;
  // A failed lookup reports with the same prefix as a failed load, followed by the name of the
  // symbol.
  EXPECT_EQ(ModuleSymbol(module, path, "NoSuchEntryPoint", error), nullptr);
  EXPECT_EQ(error.rfind("cannot load " + path + ": ", 0), 0u) << error;
  EXPECT_NE(error.find("NoSuchEntryPoint"), std::string::npos) << error;
}

}  // namespace
}  // namespace zul::test
