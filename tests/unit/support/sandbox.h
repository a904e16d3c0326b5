#pragma once

#include "platform/adapters.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace zul {
class TGlobals;
class TZulGlobals;
}  // namespace zul

namespace zul::test {

// The computer that every sandboxed test sees in place of its own: the loopback interface, an
// interface with two addresses and one without an address; the host name resolves to one more.
TFixedAdapters SandboxAdapters();

// Gives each test its own temporary folder and points every path of the program into it:
// settings roots, program folder, runtime folder, systemd folder, HOME and XDG folders. Nothing
// waits on the host: the adapters are SandboxAdapters() and the wait steps do not sleep.
class SandboxedTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Dir() const;                            // the sandbox, without trailing slash
  std::string PathIn(const std::string& name) const;  // Dir() + "/" + name

 private:
  std::unique_ptr<QTemporaryDir> dir_;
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

// The whole file as bytes; empty when it cannot be read.
std::string FileContents(const std::string& path);

}  // namespace zul::test
