#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zul {

// What a detached process does with its output: keeps the caller's (the service's journal,
// the terminal) or writes it to /dev/null.
enum class TDetachedOutput { Inherit, Discard };

// Starts the program (a path) with the arguments, never through a shell, and does not wait for
// it: in a session of its own, a child of init, its input /dev/null. It starts as a fresh
// program would, whatever the caller set for itself: no blocked signals (the service blocks its
// stop signals) and SIGPIPE at its default. True when the program's image was loaded.
bool StartDetachedProcess(const std::string& program, const std::vector<std::string>& arguments,
                          TDetachedOutput output);

// The file mode creation mask that detached processes start with in place of the caller's;
// empty (the default) keeps the caller's. The service sets one: systemd gives the service
// itself a stricter mask than the programs it starts should have.
void SetDetachedProcessUmask(std::optional<unsigned> mode);

}  // namespace zul
