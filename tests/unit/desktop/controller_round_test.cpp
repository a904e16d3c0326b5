/*
 * Runs whole rounds with real HTTP clients against the reference server, from the address check
 * through the list to the update of the ticked rows. The answers arrive through the event loop, so
 * a test starts something, waits with WaitFor until a row image or a timer shows the outcome, and
 * then reads the log and the requests the server recorded. SetFault makes the server fail or
 * answer late, and it stays in force until it is set again. Retries are triggered by calling
 * OnTimer, which saves waiting out their delay.
 */
#include "tests/unit/desktop/controller_fixture.h"

#include "engine/status_images.h"

#include <QTimer>

namespace zul::test {
namespace {

// The blanks belong to the logged texts, which are compared as a whole.
const std::string kRequesting = "取回主機, 請等候." + Blanks(13);
const std::string kAccepted = "主機取回完成.  如要加入/移除主機, 按" + Blanks(17) +
                              "<a name=\"edithosts\" hint=\"按這裡可以連線至 Tovira 免費網站, "
                              "而且編輯您的主機." +
                              Blanks(12) + "\">這裡</a>.";

// The line logged when the list could not be fetched, with the delay filled in: RetryLine(60)
// announces a retry in 60 seconds.
std::string RetryLine(int seconds) {
  return "主機取回失敗, 將會重試於" + Blanks(13) + std::to_string(seconds) +
         " 秒. 使用先前的主機時間.  如果這個問題還是一直存在, 按" + Blanks(27) +
         "<a name=\"altport\" hint=\"按這裡可以設定 Zul 來使用交互埠.  "
         "如果您是在防火牆或代理伺服器之後﹐這可能幫助." +
         Blanks(27) + "\">這裡</a> 嘗試另外的一個埠." + Blanks(6);
}

// Startup alone must lead through all three steps. Each depends on the one before: the round needs
// the rows, which come with the list, and the list is asked for once the address is known.
TEST_F(RefServerControllerTest, StartupChecksTheAddressFetchesTheListAndUpdatesTheTickedRows) {
  Globals->Registry.WriteString("Checked", "office|nas|");
  TZulController& c = Controller();
  c.Startup();
  // Both a host and a group are awaited, as the single round covers the two and their results are
  // shown one by one.
  ASSERT_TRUE(WaitFor([&] { return ImageOf("nas") == 3 && ImageOf("office", true) == 3; }))
      << ::testing::PrintToString(Logged());

  const std::string address = "127.0.0.1";
  EXPECT_EQ(Logged(), (std::vector<std::string>{
                          "正在檢查遠端 IP 位址.      ",
                          "發現目前的 IP 位址, 使用        127.0.0.1 更新.       ",
                          kRequesting,
                          kAccepted,
                          "更新所有被核選的主機      ",
                          "<img index=3> nas: 網域名稱(DNS)更新成功.",
                          "<img index=3> office: 群組 DNS 更新成功.          ",
                      }));
  EXPECT_EQ(seen.viewLines, Logged()) << "the log view sees every line of the log file";

  // On the wire: one request of each kind, with the desktop's agent, scrambled.
  const std::vector<QJsonObject> requests = server->Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0]["path"].toString(), "/ip.php");
  EXPECT_EQ(requests[1]["path"].toString(), "/list-hosts.php");
  EXPECT_TRUE(requests[1]["scrambled"].toBool());
  EXPECT_TRUE(requests[1]["pass_ok"].toBool());
  EXPECT_EQ(RefServer::Fields(requests[1], "email"), std::vector<std::string>{"demo@example.com"});
  EXPECT_EQ(requests[2]["path"].toString(), "/zulupdate.php");
  // The ticked host travels as h[] and the ticked group as g[] in the same request; laptop is not
  // ticked and stays out.
  EXPECT_EQ(RefServer::Fields(requests[2], "h[]"), std::vector<std::string>{"nas"});
  EXPECT_EQ(RefServer::Fields(requests[2], "g[]"), std::vector<std::string>{"office"});
  for (const QJsonObject& request : requests)
    EXPECT_EQ(request["user_agent"].toString(), "Zul v2.1.4");

  EXPECT_EQ(Captions(), (std::vector<std::string>{"群組  ", "office", "主機 ", "nas", "laptop"}));
  // The list is stored as the server sent it, with the group members pc1 and pc2 that get no rows.
  EXPECT_EQ(Stored("Hosts"), kDemoHosts);
  EXPECT_EQ(Stored("Checked"), "office|nas|");
  EXPECT_EQ(ImageOf("laptop"), kImageNotTicked);
  // Whether the loopback address counts as local is asked of the engine, not assumed. The label
  // and the choice of watcher must agree with the answer.
  const bool own = ZulGlobals->IsLocalAddress(address);
  EXPECT_EQ(c.Internal(), own);
  EXPECT_EQ(c.AddressLabel(), (own ? "內部     " : "NAT/Router/Proxy ") + address);
  EXPECT_EQ(seen.labels.front(), "正在檢查...");
  EXPECT_EQ(seen.hints, (std::vector<std::string>{"Tovira Zul v2.1.4: 正在檢查...",
                                                  "Tovira Zul v2.1.4: 127.0.0.1"}));
  EXPECT_TRUE(own ? c.Detector().IPWatcher->Enabled() : c.Detector().ExternalIPWatcher->Enabled());
  // The buttons come back 500 ms after the last answer.
  EXPECT_TRUE(WaitFor([&] { return c.EditButtonsEnabled(); }));
  EXPECT_EQ(seen.editButtons.back(), true);
  EXPECT_EQ(c.UpdateAll->Tag, 1);
}

// A way for the list request to fail; fault and paths are handed to SetFault, the paths as JSON
// text.
struct HostListFailure {
  const char* name;
  const char* fault;
  const char* paths;
};

// A failed fetch falls back on the stored list for display only, and the retry then replaces it
// with the server's.
TEST_F(RefServerControllerTest, AFailedListShowsTheStoredRowsAndRetriesAfterTheSharedDelay) {
  const HostListFailure cases[] = {
      {"a body that is no host list", "short", R"(["/list-hosts.php"])"},
      {"a refused connection", "refuse", "null"},
  };
  for (const HostListFailure& f : cases) {
    SCOPED_TRACE(f.name);
    // Written again for each case, because the retry at the end of the first one stores the
    // server's list.
    Globals->Registry.WriteString("Hosts", "old,a|b|");
    Globals->Registry.WriteString("Checked", "b|");
    // The delay is shared and grows with failures, so a new case must not inherit what the last
    // one left.
    ZulGlobals->ResetRetryDelay();
    ASSERT_TRUE(server->SetFault(f.fault, f.paths));
    TZulController& c = Controller();
    // Removes the rows, so that those seen after the failure can only come from the stored list.
    c.ResetHostList();
    c.RequestHostList();
    ASSERT_TRUE(WaitFor([&] { return c.RetryHostLookupTimer->Enabled(); }));

    // The response resets the shared delay and the failure doubles it: 60 seconds either way.
    EXPECT_EQ(Logged().back(), RetryLine(60));
    EXPECT_EQ(c.RetryHostLookupTimer->Interval(), 60000);
    // "old,a|b|" shows the group old and the host b; the member a has no row.
    EXPECT_EQ(Captions(), (std::vector<std::string>{"群組  ", "old", "主機 ", "b"}));
    EXPECT_TRUE(Rows().Ticked(RowNamed("b")));
    EXPECT_FALSE(c.UpdateAll->Enabled()) << "the stored list starts no update";

    ASSERT_TRUE(server->SetFault("none"));
    c.RetryHostLookupTimer->OnTimer();
    EXPECT_FALSE(c.RetryHostLookupTimer->Enabled());
    ASSERT_TRUE(WaitFor([&] { return Stored("Hosts") == kDemoHosts; }));
    EXPECT_EQ(Logged().back(), kAccepted);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"群組  ", "office", "主機 ", "nas", "laptop"}));
    EXPECT_EQ(Stored("Checked"), "b|") << "no stored name has a row now, so none dropped out";
  }
}

// An unreadable answer puts both rows in the waiting state and starts the retry timer; the retry
// then sends the same two hosts again.
TEST_F(RefServerControllerTest, AFailedUpdateMarksItsRowsAndItsRetrySendsThemAgain) {
  TZulController& c = Controller();
  Globals->Registry.WriteString("Checked", "nas|laptop|");
  c.LoadHosts(kDemoHosts);
  c.ApplyChecked();
  ASSERT_TRUE(server->SetFault("garbage", R"(["/zulupdate.php"])"));
  c.UpdateAllTimer();
  ASSERT_TRUE(WaitFor([&] { return c.RetryUpdateTimer->Enabled(); }));
  EXPECT_EQ(ImageOf("nas"), kImageRetryPending);
  EXPECT_EQ(ImageOf("laptop"), kImageRetryPending);
  EXPECT_EQ(Logged().back(),
            "<img index=2> Updating checked: Server unavailable, will retry in 60 seconds.");
  EXPECT_EQ(c.RetryUpdateTimer->Interval(), 60000);

  ASSERT_TRUE(server->SetFault("none"));
  c.RetryUpdateTimer->OnTimer();
  ASSERT_TRUE(WaitFor([&] { return ImageOf("nas") == 3 && ImageOf("laptop") == 3; }));
  // The failed request counts too, so the retry is the second one, at index 1.
  ASSERT_EQ(Updates(), 2u);
  const QJsonObject retry = server->Requests("/zulupdate.php")[1];
  // The names come back as laptop, nas although the rows show nas first, so the comparison depends
  // on this order.
  EXPECT_EQ(RefServer::Fields(retry, "h[]"), (std::vector<std::string>{"laptop", "nas"}));
  EXPECT_EQ(c.RetryUpdateTimer->Tag, 1);
}

// Every hour refused: what the user starts goes out all the same.
class UserCommandTest : public RefServerControllerTest {
 protected:
  // The base class goes first, since it sets up the engine whose schedule is changed here.
  void SetUp() override {
    RefServerControllerTest::SetUp();
    ZulGlobals->SetUseScheduleList(true);
    ZulGlobals->WriteScheduleList(TScheduleList{});
  }
};

// A tick by the user after ApplyChecked sends an update for that row alone, even while the
// schedule refuses the hour.
TEST_F(UserCommandTest, TickingARowSendsOneSingleUpdateOfItAtOnce) {
  TZulController& c = Controller();
  c.LoadHosts(kDemoHosts);
  Tick("nas");  // before the stored ticks are applied a tick only rewrites Checked
  EXPECT_EQ(Stored("Checked"), "nas|");
  EXPECT_EQ(c.FindItem("nas", false)->Client, nullptr);
  // Loading again makes new rows, so the tick seen below was read back from the Checked setting.
  c.LoadHosts(kDemoHosts);
  c.ApplyChecked();
  EXPECT_TRUE(Rows().Ticked(RowNamed("nas")));
  EXPECT_EQ(c.FindItem("nas", false)->Client, nullptr) << "applied ticks send nothing";
  EXPECT_FALSE(ZulGlobals->UpdateClient->IsBusy()) << "and start no round";

  Tick("laptop");
  TUpdateItem* laptop = c.FindItem("laptop", false);
  EXPECT_EQ(Stored("Checked"), "nas|laptop|");
  ASSERT_TRUE(WaitFor([&] { return ImageOf("laptop") == 3; }));
  ASSERT_EQ(Updates(), 1u);
  const QJsonObject sent = server->Requests("/zulupdate.php")[0];
  EXPECT_EQ(RefServer::Fields(sent, "h[]"), std::vector<std::string>{"laptop"});
  EXPECT_TRUE(RefServer::Fields(sent, "g[]").empty());
  EXPECT_EQ(laptop->Client, nullptr) << "WM_ZUL_ITEM_DONE released the item's client";
  EXPECT_TRUE(WasLogged("正在更新主機:  laptop"));
  EXPECT_FALSE(WasLogged(
      "<img index=18> Access not allowed at this time due to scheduling, will retry at the top of "
      "the hour.  To change scheduling options, click <a name=schedulingoptions hint=\"Click "
      "here to edit your scheduling options.\">here</a>."));
}

// Checking all rows must not act like ticking them one by one, which would send a request for
// each.
TEST_F(UserCommandTest, CheckAllSendsOneRoundOfEveryRowAndUncheckAllSendsNothing) {
  TZulController& c = Controller();
  c.LoadHosts(kDemoHosts);
  c.ApplyChecked();
  c.CheckAllItems1Click();
  EXPECT_EQ(Stored("Checked"), "office|nas|laptop|");
  // 0 marks the round as the user's, so it ignores the schedule; once it has been answered the Tag
  // is back at 1, as checked below.
  EXPECT_EQ(c.UpdateAll->Tag, 0);
  ASSERT_TRUE(WaitFor([&] { return ImageOf("laptop") == 3; }));
  ASSERT_EQ(Updates(), 1u) << "one round, no single updates";
  const QJsonObject sent = server->Requests("/zulupdate.php")[0];
  EXPECT_EQ(RefServer::Fields(sent, "h[]"), (std::vector<std::string>{"laptop", "nas"}));
  EXPECT_EQ(RefServer::Fields(sent, "g[]"), std::vector<std::string>{"office"});
  EXPECT_EQ(c.UpdateAll->Tag, 1);

  c.UncheckAllItems1Click();
  EXPECT_EQ(Stored("Checked"), "");
  for (const char* host : {"nas", "laptop"}) EXPECT_EQ(ImageOf(host), kImageNotTicked) << host;
  EXPECT_FALSE(c.UpdateAll->Enabled());
  EXPECT_EQ(c.FindItem("nas", false)->Client, nullptr);
  EXPECT_FALSE(ZulGlobals->UpdateClient->IsBusy());
  // Still the one request from before: clearing the ticks never reached the server.
  EXPECT_EQ(Updates(), 1u);
}

// The rows are rebuilt while requests for their items are under way: the requests lose their
// items, nothing else happens.
TEST_F(RefServerControllerTest, ResettingTheRowsDuringUpdatesInFlightIsSafe) {
  ASSERT_TRUE(server->SetFault("slow", R"(["/zulupdate.php"])", 0.5));
  TZulController& c = Controller();
  std::string hosts;
  // Twelve names, a to l, of 300 characters each: together too long for one request, so the round
  // has to be split.
  for (char name = 'a'; name < 'm'; ++name) hosts += std::string(300, name) + "|";
  c.LoadHosts(hosts);
  c.ApplyChecked();

  // A single update, then the rows go while the server still holds its answer.
  Tick(std::string(300, 'a'));
  // A QPointer turns null when its object is destroyed, which is how the test sees that the reset
  // freed the item.
  QPointer<TUpdateItem> single = c.FindItem(std::string(300, 'a'), false);
  ASSERT_TRUE(single && single->Client);
  // Waits until the request has reached the server; before that, the reset would not meet an
  // update in flight.
  ASSERT_TRUE(WaitFor([&] { return Updates() == 1u; }));
  c.ResetHostList();
  EXPECT_TRUE(single.isNull());

  // A round of several batches, and the rows go inside its wait for the first answer.
  c.LoadHosts(hosts);
  c.ApplyChecked();
  c.CheckAllItems1Click();
  // Fires from the event loop while the round waits for its first answer. With c as its context
  // the call is dropped if the controller is gone.
  QTimer::singleShot(150, &c, [&c] { c.ResetHostList(); });
  // Done when the rows are gone, the client is idle and the one pending entry has turned null.
  ASSERT_TRUE(WaitFor([&] {
    return Rows().OnlyHeaders() && !ZulGlobals->UpdateClient->IsBusy() &&
           ZulGlobals->Pending.size() == 1 && !ZulGlobals->Pending[0];
  }));
  // One request was the single update of a, the other the first batch of the round.
  ASSERT_EQ(Updates(), 2u) << "only the first batch went out; the freed rest was not sent";
  const std::size_t sent = RefServer::Fields(server->Requests("/zulupdate.php")[1], "h[]").size();
  EXPECT_GT(sent, 0u);
  // Fewer than the twelve hosts proves that the round was split and had a rest to give up.
  EXPECT_LT(sent, 12u);
  // Results of a row are logged with this tag in front, as in "<img index=3> nas: ...", so its
  // absence means no result was reported.
  for (const std::string& line : Logged())
    EXPECT_EQ(line.find("<img index="), std::string::npos) << "no freed row was shown: " << line;
  EXPECT_FALSE(c.RetryUpdateTimer->Enabled());
}

}  // namespace
}  // namespace zul::test
