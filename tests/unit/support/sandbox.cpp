/*
 * Fixtures that build a test's surroundings in layers: first the sandbox, then the settings
 * object, then the engine when a test asks for it. The global pointers follow the objects the
 * fixture owns, and teardown runs in the opposite order.
 */
#include "tests/unit/support/sandbox.h"

#include "engine/zul_globals.h"
#include "foundation/globals.h"

namespace zul::test {

void SandboxedTest::SetUp() {
  sandbox_ = std::make_unique<TTestSandbox>();
  ASSERT_TRUE(sandbox_->IsValid()) << sandbox_->Dir();
}

void SandboxedTest::TearDown() {
  sandbox_.reset();
}

std::string SandboxedTest::Dir() const {
  return sandbox_->Dir();
}
std::string SandboxedTest::PathIn(const std::string& name) const {
  return sandbox_->PathIn(name);
}
std::string SandboxedTest::SystemctlCalls() const {
  return sandbox_->SystemctlCalls();
}
void SandboxedTest::ForgetSystemctlCalls() {
  sandbox_->ForgetSystemctlCalls();
}

GlobalsTest::GlobalsTest() = default;
GlobalsTest::~GlobalsTest() = default;

void GlobalsTest::SetUp() {
  SandboxedTest::SetUp();
  std::string error;
  globals_ = OpenSandboxGlobals(error);
  ASSERT_TRUE(globals_) << error;
  zul::Globals = globals_.get();
}

void GlobalsTest::TearDown() {
  // The engine goes first, while Globals and the sandbox folder still exist for its destructor.
  engine_.reset();
  zul::ZulGlobals = nullptr;
  globals_.reset();
  zul::Globals = nullptr;
  SandboxedTest::TearDown();
}

zul::TZulGlobals& GlobalsTest::Engine(bool serviceMode) {
  // Only the first call's mode counts: Engine(false) after Engine() still returns the service
  // engine.
  if (!engine_) {
    engine_ = std::make_unique<zul::TZulGlobals>(serviceMode ? zul::TZulGlobals::Mode::Service
                                                             : zul::TZulGlobals::Mode::Desktop);
    zul::ZulGlobals = engine_.get();
  }
  return *engine_;
}

std::string GlobalsTest::LogText() const {
  // Engine() must have been called before, as engine_ is null until then.
  return FileContents(engine_->LogFilePath());
}

}  // namespace zul::test
