#pragma once

#include "desktop/main_window.h"
#include "desktop/url_launcher.h"
#include "desktop/zul_controller.h"
#include "foundation/globals.h"
#include "tests/gui/gui_sandbox.h"
#include "tests/gui/modal_steps.h"

#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace zul::test {

// The main window of a stored account in the GUI sandbox, without the splash screen, every URL
// it would open recorded instead. Call Prepare() in init() and Release() in cleanup(); write
// the settings the creation reads in between, then Open().
class WindowFixture {
 public:
  void Prepare() {
    sandbox = std::make_unique<GuiSandbox>();
    opened.clear();
    SetUrlOpener([this](const std::string& url) { opened.push_back(url); });
    Globals->Registry.WriteBool("DisplaySplash", false);
    Globals->SetUsername("demo@example.com");
    Globals->SetPassword("demo");
  }
  void Release() {
    window.reset();
    controller.reset();
    SetUrlOpener({});
    sandbox.reset();
  }

  // The controller and the window over it, shown when show is true. Without startup the
  // window never starts its address check, so nothing but the test adds to the log.
  TZul& Open(bool show = true, bool startup = false) {
    controller = std::make_unique<TZulController>();
    window = std::make_unique<TZul>(*controller);
    if (!startup) window->Startup->SetEnabled(false);
    if (show && !window->Ended()) {
      window->show();
      if (!QTest::qWaitForWindowExposed(window.get())) qFatal("the window was never exposed");
    }
    return *window;
  }

  template <typename T>
  T* Control(const char* name) const {
    return Child<T>(window.get(), name);
  }

  // The rows of the host-list text, with the ticks of Checked.
  void LoadRows(const std::string& hosts, const std::string& checked = std::string()) {
    Globals->Registry.WriteString("Checked", checked);
    controller->LoadHosts(hosts);
    controller->ApplyChecked();
  }

  std::unique_ptr<GuiSandbox> sandbox;
  std::unique_ptr<TZulController> controller;
  std::unique_ptr<TZul> window;
  std::vector<std::string> opened;
};

}  // namespace zul::test
