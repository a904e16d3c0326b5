#pragma once

#include "platform/adapters.h"

#include <QTemporaryDir>

#include <memory>
#include <string>

namespace zul {
class TGlobals;
}  // namespace zul

namespace zul::test {

// The computer that every sandboxed test sees in place of its own: the loopback interface, an
// interface with two addresses and one without an address; the host name resolves to one more.
TFixedAdapters SandboxAdapters();

// A test's own world, shared by the GoogleTest and the Qt Test suites. While it exists every
// path of the program points into a fresh temporary folder (settings roots, log folder,
// runtime folder, systemd folder, HOME and XDG folders), systemctl is the recording stand-in
// tests/support/fake_systemctl.sh with its calls kept in the sandbox, and nothing waits on the
// host: the adapters are SandboxAdapters(), the wait steps do not sleep. Its end puts back the
// clock, the HTTP client factory, the adapters, the wait sleep and the window send limit, so
// whatever a test replaced ends with it. One at a time, on the main thread.
class TTestSandbox {
 public:
  TTestSandbox();
  ~TTestSandbox();
  TTestSandbox(const TTestSandbox&) = delete;
  TTestSandbox& operator=(const TTestSandbox&) = delete;

  bool IsValid() const;     // the folder and every redirected folder in it exist
  std::string Dir() const;  // without trailing slash
  std::string PathIn(const std::string& name) const;  // Dir() + "/" + name

  // The argument lines the systemctl stand-in was called with, each ending in '\n'.
  std::string SystemctlCalls() const;
  void ForgetSystemctlCalls();

 private:
  QTemporaryDir dir_;
  bool valid_ = false;
};

// The settings object on the machine root of the sandbox, its update server on 127.0.0.1 so
// that no test reaches farther; null with the reason in error.
std::unique_ptr<TGlobals> OpenSandboxGlobals(std::string& error);

// The whole file as bytes; empty when it cannot be read.
std::string FileContents(const std::string& path);

}  // namespace zul::test
