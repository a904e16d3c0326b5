/*
 * Checks desktop integration on sandboxed folders: where the known shell folders lie, how a
 * desktop entry is written and quoted, and how a program folder is cleared. Results are read back
 * from disk and compared as exact text.
 */
#include "platform/shell.h"

#include "platform/paths.h"

#include "tests/unit/support/sandbox.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <fstream>

namespace zul::test {
namespace {

class ShellTest : public SandboxedTest {};

bool Exists(const std::string& path) {
  return QFile::exists(QString::fromStdString(path));
}

TEST_F(ShellTest, FoldersAreTheXdgOnes) {
  EXPECT_EQ(ShellFolderPath("Startup"), PathIn("config/autostart"));
  EXPECT_EQ(ShellFolderPath("Programs"), PathIn("data/applications"));
  // This name has no folder here and gives an empty path.
  EXPECT_EQ(ShellFolderPath("Desktop"), "");
}

TEST_F(ShellTest, ADesktopEntryIsWrittenWithAQuotedExecLine) {
  TDesktopEntry entry;
  entry.Target = "/opt/Tovira Zul/zul";
  entry.Arguments = {"-once", "50%"};
  entry.Name = "Tovira Zul";
  entry.Comment = "Tovira Zul";
  const std::string path = PathIn("config/autostart/Tovira Zul.desktop");
  ASSERT_EQ(WriteDesktopEntry(path, entry), 0);  // the folder is made when missing
  EXPECT_EQ(FileContents(path),
            "[Desktop Entry]\nType=Application\nName=Tovira Zul\nComment=Tovira Zul\n"
            "Exec=\"/opt/Tovira Zul/zul\" \"-once\" \"50%%\"\nTerminal=false\n");
  // The entry is the only visible file in the folder, so no temporary file was left beside it.
  EXPECT_EQ(QDir(QString::fromStdString(PathIn("config/autostart"))).entryList(QDir::Files),
            QStringList{"Tovira Zul.desktop"});
}

TEST_F(ShellTest, AnEntryThatCannotBeWrittenGivesANegativeCode) {
  // A plain file stands where the folder would have to be, so the folder cannot be made.
  std::ofstream(PathIn("plainfile")) << "x";
  TDesktopEntry entry;
  entry.Target = "/bin/true";
  EXPECT_LT(WriteDesktopEntry(PathIn("plainfile/x.desktop"), entry), 0);
}

TEST(DesktopExecQuote, EscapesWhatTheQuotingAndTheValueRulesReserve) {
  // Two rules apply in turn. Quoting puts a backslash before a quote, backtick, dollar sign or
  // backslash, then the value rule doubles each backslash: the one in back\slash becomes two, then
  // four. A percent sign is doubled because it starts a field code.
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/zul", "\"/usr/bin/zul\""},     {"a b", "\"a b\""},
      {"say \"hi\"", "\"say \\\\\"hi\\\\\"\""}, {"$HOME`id`", "\"\\\\$HOME\\\\`id\\\\`\""},
      {"back\\slash", "\"back\\\\\\\\slash\""}, {"100%", "\"100%%\""},
  };
  for (const auto& [word, quoted] : cases) EXPECT_EQ(DesktopExecQuote(word), quoted) << word;
}

TEST_F(ShellTest, DeletingAFolderKeepsItsSubfolders) {
  const std::string folder = PathIn("data/applications/Tovira Zul");
  ASSERT_TRUE(MakeDirectories(folder + "/sub"));
  std::ofstream(folder + "/a.desktop") << "a";
  std::ofstream(folder + "/sub/b") << "b";
  // Only a.desktop goes; the subfolder keeps the folder from being removed.
  DeleteFilesThenFolder(folder);
  EXPECT_FALSE(Exists(folder + "/a.desktop"));
  EXPECT_TRUE(Exists(folder + "/sub/b"));

  // With the subfolder cleared by hand, the next call finds only a plain file and can remove the
  // folder too.
  ASSERT_EQ(unlink((folder + "/sub/b").c_str()), 0);
  ASSERT_EQ(rmdir((folder + "/sub").c_str()), 0);
  std::ofstream(folder + "/c") << "c";
  DeleteFilesThenFolder(folder);
  EXPECT_FALSE(Exists(folder));
  DeleteFilesThenFolder(folder);  // a missing folder is no error
}

}  // namespace
}  // namespace zul::test
