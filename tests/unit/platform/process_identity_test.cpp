#include "platform/process_identity.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zul {
namespace {

// In a child, so that this test process can still be debugged and dump its core.
TEST(ProcessIdentityTest, AProcessThatForbidsCoreDumpsIsNoLongerDumpable) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const bool before = prctl(PR_GET_DUMPABLE) == 1;
    const bool forbidden = ForbidCoreDumps();
    _exit(before && forbidden && prctl(PR_GET_DUMPABLE) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace zul
