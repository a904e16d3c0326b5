#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace zul {

// Who the process runs as: the effective user, which decides its rights.

uid_t EffectiveUserId();

// The effective user is root, or what SetRunsAsRootForTests last set.
bool RunsAsRoot();

// Test hook: makes RunsAsRoot() answer as given, so that root-only controls can be tested
// without root; nullopt restores the real answer.
void SetRunsAsRootForTests(std::optional<bool> answer);

// The account name of the effective user; its number as text when the account has no name.
std::string EffectiveUserName();

// Keeps the process out of core dumps and out of reach of other processes of its user (ptrace,
// /proc/PID/mem), as ssh-agent does, since it holds passwords in the clear while it works.
// False when the system refuses.
bool ForbidCoreDumps();

}  // namespace zul
