/*
 * Shows that a lock file admits one TInstanceLock at a time, even between two objects in the same
 * process, and that a symbolic link at the lock path is refused.
 */
#include "platform/instance_lock.h"

#include "tests/unit/support/sandbox.h"

#include <unistd.h>

#include <cerrno>
#include <memory>

namespace zul::test {
namespace {

using InstanceLockTest = SandboxedTest;

TEST_F(InstanceLockTest, OneHolderAtATimeUntilTheHolderGoes) {
  const std::string path = PathIn("service.lock");
  auto first = std::make_unique<TInstanceLock>();
  ASSERT_EQ(first->Take(path), TInstanceLock::Result::Taken);
  TInstanceLock second;
  EXPECT_EQ(second.Take(path), TInstanceLock::Result::HeldElsewhere);
  // Destroying the holder releases the lock, and the object refused a moment ago can then take the
  // path.
  first.reset();
  EXPECT_EQ(second.Take(path), TInstanceLock::Result::Taken);
}

TEST_F(InstanceLockTest, LinkInPlaceOfTheFileIsNotFollowed) {
  const std::string target = PathIn("elsewhere");
  const std::string path = PathIn("service.lock");
  ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
  TInstanceLock lock;
  EXPECT_EQ(lock.Take(path), TInstanceLock::Result::Unavailable);
  // Read straight after Take, before another library call can overwrite errno.
  EXPECT_EQ(errno, ELOOP);
  EXPECT_NE(access(target.c_str(), F_OK), 0) << "the link was followed";
}

}  // namespace
}  // namespace zul::test
