/*
 * Exercises the file helpers on real files in the sandbox folder: appending, replacing, creating,
 * reading and removing. Two tests run threads against one path to show that appended lines stay
 * whole and that a replaced file is seen complete. The others pin down what the calls leave behind
 * on failure: the return value, errno, the output arguments and stray temporary files.
 */
#include "platform/files.h"

#include "tests/unit/support/sandbox.h"

#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zul::test {
namespace {

using FilesTest = SandboxedTest;

// The names in the sandbox folder, so a test can see that no temporary file stayed behind.
QStringList Entries(const std::string& dir) {
  // QDir::System is needed to list FIFOs and dangling links, and Hidden to list names that start
  // with a dot.
  return QDir(QString::fromStdString(dir))
      .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
}

TEST_F(FilesTest, TwoWritersAppendingToOneFileKeepEveryLineWhole) {
  const std::string path = PathIn("shared.log");
  constexpr int kLines = 300;
  // Lines of two writers, each with its own open file as two processes have, and long enough
  // that a write split in two would show.
  auto writer = [&](char mark) {
    TAppendFile file = TAppendFile::Open(path);
    ASSERT_TRUE(file.IsOpen());
    for (int i = 0; i < kLines; ++i) ASSERT_TRUE(file.Append(std::string(3000 + i, mark) + "\r\n"));
  };
  std::thread first(writer, 'a');
  std::thread second(writer, 'b');
  first.join();
  second.join();

  std::istringstream text(FileContents(path));
  int count[2] = {0, 0};
  for (std::string line; std::getline(text, line);) {
    ASSERT_FALSE(line.empty());
    const char mark = line[0];
    ASSERT_TRUE(mark == 'a' || mark == 'b');
    const int index = mark - 'a';
    // Each writer's lines must come in its own order, though the two may interleave freely. The
    // "\r" remains because getline removes just the "\n".
    ASSERT_EQ(line, std::string(3000 + count[index], mark) + "\r");
    ++count[index];
  }
  EXPECT_EQ(count[0], kLines);
  EXPECT_EQ(count[1], kLines);
}

TEST_F(FilesTest, AnAppendFileKeepsWhatWasThereAndReadsAndEmptiesIt) {
  const std::string path = PathIn("log");
  ASSERT_TRUE(ReplaceFile(path, "old line\n"));
  TAppendFile file = TAppendFile::Open(path);
  ASSERT_TRUE(file.Append("new line\n"));
  EXPECT_EQ(file.Size(), 18);
  std::string tail;
  // Each line is 9 bytes, so offset 9 is the start of the second one, and 100 asks for more than
  // the 9 bytes left.
  ASSERT_TRUE(file.ReadAt(9, 100, tail));
  EXPECT_EQ(tail, "new line\n") << "a read past the end gives what there is";
  ASSERT_TRUE(file.Truncate());
  ASSERT_TRUE(file.Append(tail));
  EXPECT_EQ(FileContents(path), "new line\n") << "after emptying, the append lands at the start";

  TAppendFile moved = std::move(file);
  // The open file has passed to the new object; the old one must refuse appends instead of failing
  // in some other way.
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(file.Append("lost"));
  EXPECT_TRUE(moved.IsOpen());
  EXPECT_FALSE(TAppendFile::Open(PathIn("missing/log")).IsOpen());
}

TEST_F(FilesTest, ReplacingShowsAReaderTheOldContentOrTheNewNeverAPart) {
  const std::string path = PathIn("entry");
  // Different letters and different lengths, so that a mixture or a shortened file equals neither.
  const std::string contents[] = {std::string(20000, 'o'), std::string(30000, 'n')};
  ASSERT_TRUE(ReplaceFile(path, contents[0]));
  std::atomic<bool> done{false};
  std::thread writer([&] {
    // Starts with contents[1] and ends at i = 40 with contents[0], which the check after the join
    // relies on.
    for (int i = 1; i <= 40; ++i) ReplaceFile(path, contents[i % 2]);
    done = true;
  });
  int reads = 0;
  // The second condition guarantees one read even if the writer finishes before this loop starts.
  while (!done || reads == 0) {
    std::string seen;
    ASSERT_TRUE(ReadFile(path, seen, 1 << 20));
    ASSERT_TRUE(seen == contents[0] || seen == contents[1]) << seen.size() << " bytes";
    ++reads;
  }
  writer.join();
  EXPECT_EQ(FileContents(path), contents[0]);
  EXPECT_EQ(Entries(Dir()).filter("entry"), QStringList{"entry"}) << "no temporary file stays";

  // Cleared first, so that the ENOENT below must come from this call.
  errno = 0;
  EXPECT_FALSE(ReplaceFile(PathIn("missing/entry"), "x"));
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(FilesTest, CreatingRefusesEveryNameThatIsTaken) {
  const std::string target = PathIn("target");
  ASSERT_TRUE(CreateNewFile(target, "first", 0600));
  EXPECT_EQ(FileContents(target), "first");
  struct stat info {};
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  ASSERT_EQ(symlink(target.c_str(), PathIn("to-target").c_str()), 0);
  // A dangling link still occupies its name. FileExists follows links and reports false for it, so
  // asking FileExists first would not show that the name is taken.
  ASSERT_EQ(symlink(PathIn("nowhere").c_str(), PathIn("dangling").c_str()), 0);
  for (const char* name : {"target", "to-target", "dangling"}) {
    errno = 0;
    EXPECT_FALSE(CreateNewFile(PathIn(name), "second")) << name;
    EXPECT_EQ(errno, EEXIST) << name;
  }
  EXPECT_EQ(FileContents(target), "first");
  EXPECT_FALSE(FileExists(PathIn("nowhere"))) << "a dangling link's target is not created";
  EXPECT_FALSE(FileExists(PathIn("dangling")));
  EXPECT_EQ(Entries(Dir()).filter("tmp"), QStringList{}) << "no temporary file stays";

  EXPECT_TRUE(RemoveFile(target));
  EXPECT_FALSE(FileExists(target));
  EXPECT_FALSE(RemoveFile(target));
}

TEST_F(FilesTest, ReadingTakesOnlyARegularFileWithinTheLimit) {
  const std::string file = PathIn("key");
  ASSERT_TRUE(CreateNewFile(file, "0123456789", 0640));
  ASSERT_EQ(symlink(file.c_str(), PathIn("link").c_str()), 0);
  // Nobody writes to this FIFO, so a plain blocking open for reading would hang the test here.
  ASSERT_EQ(mkfifo(PathIn("fifo").c_str(), 0600), 0);
  // The limit is inclusive: the 10-byte file is read with limit 10 and refused with 9. A link is
  // refused even though its target would be accepted.
  const struct {
    std::string name;
    size_t limit;
    bool read;
  } cases[] = {{"key", 10, true},
               {"key", 9, false},
               {"link", 10, false},
               {"fifo", 10, false},
               {"missing", 10, false}};
  for (const auto& c : cases) {
    // Starts with old content to show that a failed read empties the output and leaves the mode at
    // 0.
    std::string data = "stale";
    unsigned mode = 0;
    EXPECT_EQ(ReadFile(PathIn(c.name), data, c.limit, &mode), c.read) << c.name << c.limit;
    EXPECT_EQ(data, c.read ? "0123456789" : "") << c.name << c.limit;
    EXPECT_EQ(mode, c.read ? 0640u : 0u) << c.name << c.limit;
  }
}

}  // namespace
}  // namespace zul::test
