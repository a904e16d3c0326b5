/*
 * Exercises sealing and opening of secrets with a key file, secret.key, that lives in the folder
 * passed to each call. Sealing makes the key when there is none, and opening works only with that
 * same key and an undamaged blob. The tests put key files of chosen bytes, modes and types into
 * sandbox folders and check the result, the reported problem and what is left on disk. The last
 * two cover leftovers of crashed processes and a race for the first key.
 */
#include "platform/secrets.h"

#include "tests/support/child_processes.h"
#include "tests/unit/support/sandbox.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace zul {
namespace {

class SecretsTest : public test::SandboxedTest {
 protected:
  std::string Seal(const std::string& plain, const std::string& dir) {
    std::string sealed;
    EXPECT_TRUE(ProtectSecret(plain, dir, sealed));
    return sealed;
  }

  // The blob does not open, and the one-line problem names the key file and the reason.
  void ExpectProblem(const std::string& sealed, const std::string& dir, const char* reason) {
    // A null problem pointer is allowed as well; other tests leave the argument out. Here the text
    // must hold the full key path and stay on one line.
    std::string plain, problem;
    EXPECT_FALSE(UnprotectSecret(sealed, dir, plain, &problem)) << reason;
    EXPECT_NE(problem.find(dir + "/secret.key"), std::string::npos) << problem;
    EXPECT_NE(problem.find(reason), std::string::npos) << problem;
    EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
  }
};

TEST_F(SecretsTest, SealedBytesOpenAgainAndDifferEachTime) {
  const std::string dir = PathIn("keys");
  // The explicit length of 6 keeps the zero byte inside the third text; without it the string
  // would end after "pa".
  for (const std::string& plain : {std::string(), std::string(1, '\0'),
                                   std::string("pa\0ss\xff", 6), std::string(3000, 'p')}) {
    std::string first = Seal(plain, dir);
    std::string second = Seal(plain, dir);
    // Equal texts must not give equal blobs, or comparing two blobs would show that their secrets
    // match.
    EXPECT_NE(first, second);
    std::string opened;
    ASSERT_TRUE(UnprotectSecret(first, dir, opened));
    EXPECT_EQ(opened, plain);
  }
}

TEST_F(SecretsTest, AnotherKeyADamagedBlobOrNoKeyDoesNotOpen) {
  std::string sealed = Seal("secret", PathIn("a"));
  // Sealing here only serves to create a key in b, so that the first failure below comes from a
  // different key and not from a missing one.
  Seal("other", PathIn("b"));
  std::string damaged = sealed;
  // Flips a single bit in the middle of the blob, leaving its length as it was.
  damaged[damaged.size() / 2] ^= 0x20;

  std::string plain = "unchanged";
  EXPECT_FALSE(UnprotectSecret(sealed, PathIn("b"), plain));
  EXPECT_FALSE(UnprotectSecret(damaged, PathIn("a"), plain));
  EXPECT_FALSE(UnprotectSecret(sealed.substr(0, 39), PathIn("a"), plain));
  EXPECT_FALSE(UnprotectSecret(sealed, PathIn("none"), plain));
  // A failed open leaves the output text as the caller had it.
  EXPECT_EQ(plain, "unchanged");
  // Opening never creates a key; a fresh one could not open an existing blob anyway.
  EXPECT_NE(access(PathIn("none/secret.key").c_str(), F_OK), 0);
}

TEST_F(SecretsTest, TheKeyFileIsMadeOnFirstUseForItsOwnerOnly) {
  Seal("x", PathIn("new/dir"));
  struct stat info {};
  ASSERT_EQ(stat(PathIn("new/dir/secret.key").c_str(), &info), 0);
  // Only the nine permission bits are compared; st_mode also holds the file type.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 32);
}

TEST_F(SecretsTest, AKeyFileOfWrongSizeOrWiderRightsIsRefusedAndKept) {
  struct Case {
    const char* what;
    std::string bytes;
    mode_t mode;
  };
  const Case cases[] = {
      {"readable by others", std::string(32, 'k'), 0644},
      {"group writable", std::string(32, 'k'), 0620},
      {"too short", std::string(16, 'k'), 0600},
      {"empty", std::string(), 0600},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string dir = PathIn("k" + std::to_string(n++));
    const std::string key = dir + "/secret.key";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    std::ofstream(key, std::ios::binary) << c.bytes;
    // The mode is set after writing, because the umask decides the rights of a file the stream
    // creates.
    ASSERT_EQ(chmod(key.c_str(), c.mode), 0);

    std::string sealed;
    EXPECT_FALSE(ProtectSecret("x", dir, sealed)) << c.what;
    // The refused key must survive byte for byte, since replacing it would make blobs sealed with
    // it unreadable.
    EXPECT_EQ(test::FileContents(key), c.bytes) << c.what;
  }
}

// Every refusal says which key file and why, so that a password that reads as empty can be
// traced.
TEST_F(SecretsTest, AProblemNamesTheKeyFileAndItsReason) {
  const std::string sealed = Seal("secret", PathIn("first"));
  // A key file of these bytes and this mode; none without bytes.
  struct Case {
    const char* what;
    std::optional<std::string> bytes;
    mode_t mode;
    const char* reason;
  };
  // The first four fail on the key file itself. The last has the right size and mode, so it is
  // accepted as a key and the failure comes only when the blob is opened.
  const Case cases[] = {
      {"missing", {}, 0, "is missing"},
      {"readable by others", std::string(32, 'k'), 0644, "mode 0644"},
      {"too short", std::string(16, 'k'), 0600, "16 bytes"},
      {"too long", std::string(33, 'k'), 0600, "longer than 32 bytes"},
      {"another key", std::string(32, 'k'), 0600, "does not open"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string dir = PathIn("p" + std::to_string(n++));
    const std::string key = dir + "/secret.key";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    if (c.bytes) {
      std::ofstream(key, std::ios::binary) << *c.bytes;
      ASSERT_EQ(chmod(key.c_str(), c.mode), 0);
    }
    ExpectProblem(sealed, dir, c.reason);
  }
  ASSERT_EQ(mkdir(PathIn("link").c_str(), 0700), 0);
  // The link leads to the very key that sealed the blob, so the refusal can only be due to the
  // link.
  ASSERT_EQ(symlink(PathIn("first/secret.key").c_str(), PathIn("link/secret.key").c_str()), 0);
  ExpectProblem(sealed, PathIn("link"), "is refused: it is a symbolic link");
  ASSERT_EQ(mkdir(PathIn("folder").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(PathIn("folder/secret.key").c_str(), 0700), 0);
  ExpectProblem(sealed, PathIn("folder"), "is refused: it is not a regular file");
  // With the right key, a blob cut to 10 bytes gives the same reason as a wrong key does.
  ExpectProblem(sealed.substr(0, 10), PathIn("first"), "does not open");
}

// A key creation that crashed between writing its temporary file and linking it left the key
// bytes under a temporary name; they are removed at the next use of the folder. A temporary of
// a process that still runs may be a creation under way and stays.
TEST_F(SecretsTest, TemporaryKeyFilesOfEndedProcessesAreRemoved) {
  const pid_t ended = fork();
  ASSERT_GE(ended, 0);
  // _exit ends the child at once, without running the parent's exit handlers or the remaining
  // tests a second time.
  if (ended == 0) _exit(0);
  // Until it is reaped, an ended child stays a zombie whose process id still exists, so the wait
  // must come before the id is used as that of an ended process.
  ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
  const std::string dir = PathIn("crashed");
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  const std::string stale = dir + "/secret.key.tmp-" + std::to_string(ended) + "-0";
  const std::string running = dir + "/secret.key.tmp-" + std::to_string(getpid()) + "-7";
  // Lacks the temporary-name pattern, so the cleanup must leave it alone.
  const std::string other = dir + "/secret.key.old";
  for (const std::string& name : {stale, running, other})
    std::ofstream(name, std::ios::binary) << std::string(32, 'k');

  Seal("x", dir);
  EXPECT_NE(access(stale.c_str(), F_OK), 0);
  EXPECT_EQ(access(running.c_str(), F_OK), 0);
  EXPECT_EQ(access(other.c_str(), F_OK), 0);
}

// Two processes that seal at the same moment in a fresh folder end up on one key.
TEST_F(SecretsTest, ProcessesRacingForANewKeyAgreeOnIt) {
  const std::string dir = PathIn("race");
  auto sealer = [this, &dir](int p) {
    // Runs in a child process, which shares no memory with the test, so the blob goes back through
    // a file and success through the exit code.
    return [this, dir, p] {
      std::string sealed;
      bool ok = ProtectSecret("from " + std::to_string(p), dir, sealed);
      std::ofstream(PathIn("blob" + std::to_string(p)), std::ios::binary) << sealed;
      return ok ? 0 : 1;
    };
  };
  EXPECT_EQ(test::RunChildren({sealer(0), sealer(1)}), (std::vector<int>{0, 0}));
  for (int p = 0; p < 2; ++p) {
    std::string plain;
    // If each child had kept a key of its own, the key left in the folder could open at most one
    // of the two blobs.
    EXPECT_TRUE(
        UnprotectSecret(test::FileContents(PathIn("blob" + std::to_string(p))), dir, plain));
    EXPECT_EQ(plain, "from " + std::to_string(p));
  }
}

}  // namespace
}  // namespace zul
