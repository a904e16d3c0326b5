#include "tools/sandboxed_store.h"

#include <cstdlib>

namespace zul {

TSandboxedStore::TSandboxedStore() {
  const QByteArray root = dir_.path().toLocal8Bit();
  for (const char* name : {"ZUL_MACHINE_DIR", "ZUL_USER_DIR", "ZUL_HOME", "ZUL_RUNTIME_DIR",
                           "ZUL_SYSTEMD_DIR", "ZUL_SYSTEMD_PACKAGED_DIR", "HOME", "XDG_CONFIG_HOME",
                           "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
    setenv(name, root.constData(), 1);
  }
  // The Options dialog asks whether the service runs; the system's service manager is not asked.
  setenv("ZUL_SYSTEMCTL", "/bin/true", 1);
}

TSandboxedStore::~TSandboxedStore() {
  if (Globals == globals_.get()) Globals = nullptr;
}

bool TSandboxedStore::Open(std::string& error) {
  globals_ = TGlobals::Create(RootKey::HKEY_CURRENT_USER, error);
  if (!globals_) return false;
  Globals = globals_.get();
  return true;
}

}  // namespace zul
