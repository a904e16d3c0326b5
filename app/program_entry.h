#pragma once

#include <string>

namespace zul {

enum class ProgramMode { Desktop, Service, Uninstall };

// Only the first argument counts, compared exactly; anything else is a desktop start.
ProgramMode ModeFromArguments(int argc, char** argv);

// The whole program: settings store and engine first, then the mode. Returns the exit status.
int RunProgram(int argc, char** argv);

}  // namespace zul
