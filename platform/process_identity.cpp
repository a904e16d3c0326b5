/*
 * Answers who the process runs as and switches off its core dumps. RunsAsRoot asks the override
 * kept in RootAnswerForTests before the real user id; EffectiveUserId and EffectiveUserName do not
 * look at that override.
 */
#include "platform/process_identity.h"

#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace zul {
namespace {

std::optional<bool>& RootAnswerForTests() {
  static std::optional<bool> answer;
  return answer;
}

}  // namespace

uid_t EffectiveUserId() {
  return geteuid();
}

bool RunsAsRoot() {
  if (const std::optional<bool>& answer = RootAnswerForTests()) return *answer;
  return EffectiveUserId() == 0;
}

void SetRunsAsRootForTests(std::optional<bool> answer) {
  RootAnswerForTests() = answer;
}

std::string EffectiveUserName() {
  const uid_t uid = EffectiveUserId();
  const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no size to suggest; the buffer then starts at 1024 bytes.
  std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 1024);
  passwd entry{};
  passwd* found = nullptr;
  int error = 0;
  // The reentrant lookup, since any thread may ask; a long entry wants a larger buffer.
  while ((error = getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE)
    buffer.resize(buffer.size() * 2);
  // The name points into buffer, so it is copied into the returned string before the buffer goes.
  if (error == 0 && found && found->pw_name) return found->pw_name;
  return std::to_string(uid);
}

bool ForbidCoreDumps() {
  return prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
}

}  // namespace zul
