#include "platform/process_identity.h"

#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace zul {

uid_t EffectiveUserId() {
  return geteuid();
}

bool RunsAsRoot() {
  return EffectiveUserId() == 0;
}

std::string EffectiveUserName() {
  const uid_t uid = EffectiveUserId();
  const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 1024);
  passwd entry{};
  passwd* found = nullptr;
  int error = 0;
  // The reentrant lookup, since any thread may ask; a long entry wants a larger buffer.
  while ((error = getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE)
    buffer.resize(buffer.size() * 2);
  if (error == 0 && found && found->pw_name) return found->pw_name;
  return std::to_string(uid);
}

bool ForbidCoreDumps() {
  return prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
}

}  // namespace zul
