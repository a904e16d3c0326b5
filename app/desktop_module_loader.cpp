#include "app/desktop_module_loader.h"

#include "foundation/constants.h"
#include "platform/paths.h"
#include "platform/trusted_module.h"

#include <sys/stat.h>

#include <cstring>

namespace zul {
namespace {

bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

}  // namespace

std::string DesktopModulePath() {
  const std::string beside = ExecutableDir() + kDesktopModuleFile;
  if (Exists(beside)) return beside;
  return std::string(ZUL_INSTALLED_MODULE_DIR) + "/" + kDesktopModuleFile;
}

const ZulDesktopModule* LoadDesktopModule(std::string& error) {
  const std::string path = DesktopModulePath();
  void* module = LoadTrustedModule(path, error);
  if (!module) return nullptr;
  const auto entry = reinterpret_cast<ZulDesktopModuleEntry>(
      ModuleSymbol(module, path, kDesktopModuleEntry, error));
  if (!entry) return nullptr;
  // Null is ruled out first, then the size is compared before version is read, because a table of
  // another size may lay out its fields differently.
  const ZulDesktopModule* table = entry();
  // A module of another build would bind to functions that are not the ones it was made for.
  if (!table || table->size != sizeof(ZulDesktopModule) ||
      std::strcmp(table->version, kVersionText) != 0) {
    error = "cannot load " + path + ": it belongs to another version of the program";
    return nullptr;
  }
  return table;
}

}  // namespace zul
