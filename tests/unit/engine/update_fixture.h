#pragma once

#include "engine/main_window.h"
#include "engine/update_driver.h"
#include "engine/update_item.h"
#include "engine/zul_globals.h"
#include "foundation/encodings.h"
#include "foundation/globals.h"
#include "platform/launcher.h"
#include "tests/unit/support/fake_http_client.h"
#include "tests/unit/support/fake_main_window.h"
#include "tests/unit/support/sandbox.h"
#include "tests/unit/support/scrambled_query.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace zul::test {

// A driver that owns its items and plays the server inside the nested wait: every wait step
// hands the request in flight to Answer.
class ScriptedDriver : public TUpdateDriver {
 public:
  TUpdateItem* Add(const std::string& name, bool isGroup = false) {
    items.push_back(std::make_unique<TUpdateItem>(name, isGroup));
    return items.back().get();
  }
  TUpdateList All() const {
    TUpdateList list;
    for (const auto& item : items) list.push_back(item.get());
    return list;
  }

  TUpdateItem* FindReplyItem(const std::string& name) override {
    for (bool group : {false, true})
      for (const auto& item : items)
        if (item && item->IsGroup == group && item->Name == name) return item.get();
    return nullptr;
  }
  void ArmUpdateRetry(int intervalMs) override { retries.push_back(intervalMs); }
  void KeepRetryScheduleFlag(bool scheduleFlag) override { retryTag = scheduleFlag ? 1 : 0; }
  void CycleAnswered() override { ++cyclesAnswered; }
  void ItemDone(TUpdateItem* item) override { done.push_back(item); }
  void WaitStep(const std::function<bool()>&) override {
    ++waitSteps;
    if (Answer) Answer();
  }
  bool WaitGivesUp() override { return givesUp; }
  void EndApplication() override { ++endings; }

  std::vector<std::unique_ptr<TUpdateItem>> items;
  std::function<void()> Answer;
  std::vector<int> retries;
  std::vector<TUpdateItem*> done;
  int waitSteps = 0, endings = 0, retryTag = -1, cyclesAnswered = 0;
  bool givesUp = false;
};

// The URL before scrambling starts like this for the account of UpdateTest.
inline constexpr const char* kAccountQuery = "username=u@example.com&pass=p%40ss%20word";

// The engine on a fake update client, an account, a scripted driver and a recording launcher.
class UpdateTest : public GlobalsTest {
 protected:
  void SetUp() override {
    GlobalsTest::SetUp();
    SetHttpClientFactory([] { return std::make_unique<FakeHttpClient>(); });
    SetLauncher([this](const std::string& verb, const std::string& file,
                       const std::vector<std::string>& arguments) {
      std::string started = verb + "|" + file;
      for (const std::string& argument : arguments) started += "|" + argument;
      launched.push_back(started);
      return true;
    });
    Globals->SetUsername("u@example.com");
    Globals->SetPassword("p@ss word");
  }
  void TearDown() override {
    if (ZulGlobals) ZulGlobals->UpdateDriver = nullptr;
    MainWindow = nullptr;
    SetLauncher({});
    GlobalsTest::TearDown();
  }

  // The engine in the given mode with the driver in place (and the window in desktop mode).
  TZulGlobals& Start(bool desktop) {
    TZulGlobals& engine = Engine(!desktop);
    engine.UpdateDriver = &driver;
    if (desktop) MainWindow = &window;
    return engine;
  }
  FakeHttpClient& Client() { return static_cast<FakeHttpClient&>(*ZulGlobals->UpdateClient); }
  // The server answers the batch in flight: "name:1" for each of its items still there.
  void AnswerBatch() {
    std::string body;
    for (const QPointer<TUpdateItem>& item : ZulGlobals->Pending)
      if (item) body += item->Name + ":1\r\n";
    Client().Complete(body);
  }

  static std::string Query(const std::string& url) { return ScrambledQuery(url); }
  std::string SentQuery(std::size_t i) { return Query(Client().sent.at(i).URL); }

  // A ticked task that records its start through the launcher.
  void AddTask(int n, const std::string& command, bool checked, bool runAsService) {
    TRegistry& reg = Globals->Registry;
    reg.OpenKey(Globals->SettingsKey + "\\Tasks\\" + std::to_string(n), true);
    reg.WriteString("Name", "task " + std::to_string(n));
    reg.WriteString("Command", command);
    reg.WriteString("RunHow", "open");
    reg.WriteBool("Checked", checked);
    reg.WriteBool("RunAsService", runAsService);
    Globals->RestoreSettingsKey();
  }

  ScriptedDriver driver;
  FakeMainWindow window;
  std::vector<std::string> launched;
};

}  // namespace zul::test
