#pragma once

#include "engine/zul_globals.h"
#include "foundation/globals.h"
#include "tests/support/test_sandbox.h"

#include <memory>
#include <string>

namespace zul::test {

// The GUI tests' sandbox: a TTestSandbox, the settings object on its machine root with the
// update server on 127.0.0.1, and the desktop engine. Create one per test function (in init())
// and destroy it in cleanup().
class GuiSandbox {
 public:
  GuiSandbox() {
    std::string error;
    globals_ = OpenSandboxGlobals(error);
    Globals = globals_.get();
    engine_ = std::make_unique<TZulGlobals>(TZulGlobals::Mode::Desktop);
    ZulGlobals = engine_.get();
  }

  ~GuiSandbox() {
    engine_.reset();
    ZulGlobals = nullptr;
    globals_.reset();
    Globals = nullptr;
  }

  std::string LogText() const { return FileContents(engine_->LogFilePath()); }

 private:
  TTestSandbox sandbox_;  // first: every path is redirected before the settings object opens
  std::unique_ptr<TGlobals> globals_;
  std::unique_ptr<TZulGlobals> engine_;
};

}  // namespace zul::test
