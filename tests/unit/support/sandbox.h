#pragma once

#include "tests/support/test_sandbox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zul {
class TGlobals;
class TZulGlobals;
}  // namespace zul

namespace zul::test {

// Each test in a TTestSandbox of its own: every path of the program in a temporary folder, the
// recording systemctl stand-in, no waiting on the host; whatever hook the test replaced is put
// back when it ends.
class SandboxedTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Dir() const;                            // the sandbox, without trailing slash
  std::string PathIn(const std::string& name) const;  // Dir() + "/" + name
  std::string SystemctlCalls() const;                 // see TTestSandbox
  void ForgetSystemctlCalls();

 private:
  std::unique_ptr<TTestSandbox> sandbox_;
};

// A sandbox with the settings object (Globals) and, on request, the engine (ZulGlobals).
class GlobalsTest : public SandboxedTest {
 protected:
  // Out of line, so that tests below the engine need not see TZulGlobals.
  GlobalsTest();
  ~GlobalsTest() override;

  void SetUp() override;
  void TearDown() override;

  // Creates the engine in the given mode (service by default), once per test.
  zul::TZulGlobals& Engine(bool serviceMode = true);
  // Reads the whole log file of the engine.
  std::string LogText() const;

  std::unique_ptr<zul::TGlobals> globals_;
  std::unique_ptr<zul::TZulGlobals> engine_;
};

}  // namespace zul::test
