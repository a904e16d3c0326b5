#pragma once

#include "engine/zul_globals.h"
#include "foundation/globals.h"
#include "platform/adapters.h"
#include "platform/event_wait.h"
#include "platform/paths.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <string>

namespace zul::test {

// The GUI tests' sandbox: every path of the program in a temporary folder, the settings object
// on the machine root with the update server on 127.0.0.1, and the desktop engine. Nothing
// waits on the host: the adapter table is a fixed one and the wait steps do not sleep. Create
// one per test function (in init()) and destroy it in cleanup().
class GuiSandbox {
 public:
  GuiSandbox() {
    const std::string root = dir_.path().toStdString();
    const std::pair<const char*, const char*> folders[] = {
        {"ZUL_MACHINE_DIR", "machine"}, {"ZUL_USER_DIR", "user"},
        {"ZUL_HOME", "home"},           {"ZUL_RUNTIME_DIR", "run"},
        {"ZUL_SYSTEMD_DIR", "systemd"}, {"HOME", "homedir"},
        {"XDG_CONFIG_HOME", "config"},  {"XDG_DATA_HOME", "data"},
        {"XDG_RUNTIME_DIR", "xdgrun"},
    };
    for (const auto& [name, sub] : folders) {
      const std::string path = root + "/" + sub;
      MakeDirectories(path, 0700);
      setenv(name, path.c_str(), 1);
    }
    setenv("ZUL_SYSTEMCTL", (root + "/systemctl-not-configured").c_str(), 1);
    SetFixedAdapters(TFixedAdapters{{{"127.0.0.1", "lo"}, {"192.0.2.10", "eth0"}}, {}});
    SetWaitSleep([] {});
    std::string error;
    globals_ = TGlobals::Create(RootKey::HKEY_LOCAL_MACHINE, error);
    Globals = globals_.get();
    Globals->Registry.WriteString("UpdateServer", "http://127.0.0.1:9/");
    engine_ = std::make_unique<TZulGlobals>(TZulGlobals::Mode::Desktop);
    ZulGlobals = engine_.get();
  }

  ~GuiSandbox() {
    engine_.reset();
    ZulGlobals = nullptr;
    globals_.reset();
    Globals = nullptr;
    SetWaitSleep({});
    SetFixedAdapters(std::nullopt);
  }

  std::string LogText() const {
    QFile file(QString::fromStdString(engine_->LogFilePath()));
    file.open(QIODevice::ReadOnly);
    return file.readAll().toStdString();
  }

 private:
  QTemporaryDir dir_;
  std::unique_ptr<TGlobals> globals_;
  std::unique_ptr<TZulGlobals> engine_;
};

}  // namespace zul::test
