#pragma once

#include "desktop/url_launcher.h"
#include "desktop/zul_controller.h"
#include "engine/zul_globals.h"
#include "foundation/globals.h"
#include "tests/unit/support/fake_http_client.h"
#include "tests/unit/support/ref_server.h"
#include "tests/unit/support/sandbox.h"
#include "tests/unit/support/scrambled_query.h"

#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zul::test {

// What the controller told the widgets, in order.
struct ControllerSignals {
  std::vector<std::string> viewLines, labels, hints;
  std::vector<int> flashes, optionsPages;
  std::vector<bool> editButtons;
  int exits = 0, accountDialogs = 0;
};

// The desktop engine in a sandbox with an account, no widget, every URL the controller would
// open recorded instead. The controller is made on the first Controller(), so a test can write
// the settings its creation reads.
class ControllerTest : public GlobalsTest {
 protected:
  void SetUp() override {
    GlobalsTest::SetUp();
    SetUrlOpener([this](const std::string& url) { opened.push_back(url); });
    // Before the engine, whose update client comes from the factory too.
    if (fakeClients) SetHttpClientFactory([] { return std::make_unique<FakeHttpClient>(); });
    Engine(false);
    Globals->SetUsername("demo@example.com");
    Globals->SetPassword("demo");
  }
  void TearDown() override {
    controller.reset();
    SetUrlOpener({});
    GlobalsTest::TearDown();
  }

  TZulController& Controller(const std::string& firstArgument = std::string()) {
    if (controller) return *controller;
    controller = std::make_unique<TZulController>(firstArgument);
    TZulController* c = controller.get();
    ControllerSignals* s = &seen;
    auto text = [](const QString& t) { return t.toStdString(); };
    QObject::connect(c, &TZulController::LineLogged,
                     [s, text](const QString& t) { s->viewLines.push_back(text(t)); });
    QObject::connect(c, &TZulController::AddressLabelChanged,
                     [s, text](const QString& t) { s->labels.push_back(text(t)); });
    QObject::connect(c, &TZulController::TrayHintChanged,
                     [s, text](const QString& t) { s->hints.push_back(text(t)); });
    QObject::connect(c, &TZulController::FlashTray,
                     [s](int image) { s->flashes.push_back(image); });
    QObject::connect(c, &TZulController::OptionsDialogWanted,
                     [s](int page) { s->optionsPages.push_back(page); });
    QObject::connect(c, &TZulController::EditButtonsChanged,
                     [s](bool on) { s->editButtons.push_back(on); });
    QObject::connect(c, &TZulController::ExitWanted, [s] { ++s->exits; });
    QObject::connect(c, &TZulController::AccountDialogWanted, [s] { ++s->accountDialogs; });
    return *controller;
  }
  THostListModel& Rows() { return Controller().HostList(); }

  // The messages of the log file after "***Logging started.***", without their time stamps.
  std::vector<std::string> Logged() const {
    std::vector<std::string> messages;
    const std::string text = LogText();
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t end = text.find("\r\n", at);
      const std::string line = text.substr(at, end - at);
      const std::size_t stamp = line.find("] ");
      messages.push_back(stamp == std::string::npos ? line : line.substr(stamp + 2));
      if (end == std::string::npos) break;
      at = end + 2;
    }
    if (!messages.empty()) messages.erase(messages.begin());
    return messages;
  }
  bool WasLogged(const std::string& message) const {
    const std::vector<std::string> all = Logged();
    return std::find(all.begin(), all.end(), message) != all.end();
  }

  // The captions of the rows, top to bottom.
  std::vector<std::string> Captions() {
    std::vector<std::string> captions;
    for (int row = 0; row < Rows().rowCount(); ++row)
      captions.push_back(Rows().index(row).data().toString().toStdString());
    return captions;
  }
  int RowNamed(const std::string& name, bool isGroup = false) {
    return Rows().RowOf(Controller().FindItem(name, isGroup));
  }
  int ImageOf(const std::string& name, bool isGroup = false) {
    return Rows().StatusImage(RowNamed(name, isGroup));
  }
  void Tick(const std::string& name, bool isGroup = false) {
    Rows().setData(Rows().index(RowNamed(name, isGroup)), Qt::Checked, Qt::CheckStateRole);
  }

  static bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 15000) {
    return QTest::qWaitFor(condition, timeoutMs);
  }

  std::string Stored(const char* name) { return Globals->Registry.ReadString(name); }

  bool fakeClients = false;
  std::unique_ptr<TZulController> controller;
  ControllerSignals seen;
  std::vector<std::string> opened;
};

// Every client of the program is a fake that the test completes by hand.
class FakeServerControllerTest : public ControllerTest {
 protected:
  FakeServerControllerTest() { fakeClients = true; }
  void SetUp() override {
    ControllerTest::SetUp();
    Globals->Registry.WriteString("UpdateServer", "http://127.0.0.1:8245");
  }
  FakeHttpClient& HostLookup() { return static_cast<FakeHttpClient&>(*Controller().HostLookup); }
  FakeHttpClient& UpdateClient() { return static_cast<FakeHttpClient&>(*ZulGlobals->UpdateClient); }
};

// The real clients against the reference update server.
class RefServerControllerTest : public ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    server = std::make_unique<RefServer>(Dir());
    ASSERT_TRUE(server->Started()) << server->Error();
    Globals->Registry.WriteString("UpdateServer", server->Url());
  }
  void TearDown() override {
    controller.reset();
    server.reset();  // before the sandbox that holds its log goes
    ControllerTest::TearDown();
  }

  // The update requests the server has answered so far.
  std::size_t Updates() const { return server->Requests("/zulupdate.php").size(); }

  std::unique_ptr<RefServer> server;
};

inline constexpr const char* kDemoHosts = "office,pc1|office,pc2|#,nas|laptop|";

// n blanks, to spell out the blanks that the program's texts carry.
inline std::string Blanks(int n) {
  return std::string(static_cast<std::size_t>(n), ' ');
}

}  // namespace zul::test
