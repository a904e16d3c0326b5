#pragma once

#include <sys/types.h>

#include <string>

namespace zul {

// Who the process runs as: the effective user, which decides its rights.

uid_t EffectiveUserId();

// The effective user is root.
bool RunsAsRoot();

// The account name of the effective user; its number as text when the account has no name.
std::string EffectiveUserName();

}  // namespace zul
