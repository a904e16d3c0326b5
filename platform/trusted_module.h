#pragma once

#include <string>

namespace zul {

// Loads a shared module of the program (dlopen, every symbol bound at once). Code in it runs with
// the program's rights, so a module that someone else could have put there is refused: the file
// and every folder above it must belong to root or the effective user, the file and its own
// folder must not be writable by group or others, and a folder further up only when it has the
// sticky bit (as /tmp has). Returns the handle, which stays loaded until the process ends, or
// null with a one-line error that names the file and the cause (dlerror() when loading failed).
void* LoadTrustedModule(const std::string& path, std::string& error);

// The address of a symbol of a loaded module, or null with a one-line error.
void* ModuleSymbol(void* module, const std::string& path, const char* name, std::string& error);

}  // namespace zul
