/*
 * Follows the stored host list from the registry through the service's items to the update
 * request, and the reply back to the log and the retry timer. Store() writes the lists, a direct
 * call of UpdateAllTimerTimer() plays one tick, and Client().Complete() plays the server's answer.
 * SentNames() undoes the request's encoding so that tests can compare the names sent. The client
 * factory, launcher and credentials are set before the engine and the service are made.
 */
#include "service/zul_service.h"

#include "engine/zul_globals.h"
#include "foundation/encodings.h"
#include "foundation/globals.h"
#include "platform/launcher.h"
#include "tests/unit/support/fake_http_client.h"
#include "tests/unit/support/sandbox.h"

#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace zul::test {
namespace {

// A fake client that tells the test when a request goes out.
class NotifyingClient : public FakeHttpClient {
 public:
  void GetASync() override {
    // The request is recorded and marked as running before OnSent is called, so the callback sees
    // a client that is already busy.
    FakeHttpClient::GetASync();
    if (OnSent) OnSent();
  }
  std::function<void()> OnSent;
};

class ServiceUpdatesTest : public GlobalsTest {
 protected:
  void SetUp() override {
    GlobalsTest::SetUp();
    SetHttpClientFactory([] { return std::make_unique<NotifyingClient>(); });
    // Reports success without starting a process.
    SetLauncher([](const std::string&, const std::string&, const std::vector<std::string>&) {
      return true;
    });
    Globals->SetUsername("u@example.com");
    Globals->SetPassword("pw");
    Engine(true);
    service = std::make_unique<TToviraZulService>();
  }
  void TearDown() override {
    service.reset();
    SetLauncher({});
    GlobalsTest::TearDown();
  }

  void Store(const std::string& hosts, const std::string& checked) {
    Globals->Registry.WriteString("Hosts", hosts);
    Globals->Registry.WriteString("Checked", checked);
  }
  NotifyingClient& Client() { return static_cast<NotifyingClient&>(*ZulGlobals->UpdateClient); }
  // Takes the text after "request=", decodes Base64, undoes the XOR with the scramble key and
  // reverses the result. What follows "&pass=pw" is the list of names, so the password set in
  // SetUp must stay "pw"; both offsets of 8 are the lengths of those two markers.
  std::string SentNames(std::size_t i) {
    const std::string& url = Client().sent.at(i).URL;
    std::string query =
        XorWithKey(Base64Decode(url.substr(url.find("request=") + 8)), Globals->ScrambleKey());
    std::reverse(query.begin(), query.end());
    return query.substr(query.find("&pass=pw") + 8);
  }
  // One word per item: G or H for group or host, the name, a star when ticked, then the members. A
  // ticked group office with pc1 and pc2 reads "G:office*,pc1,pc2".
  std::string Describe() {
    std::string text;
    for (const auto& item : service->Items) {
      text += (item->IsGroup ? "G:" : "H:") + item->Name + (item->Selected ? "*" : "");
      for (const std::string& m : item->Members) text += "," + m;
      text += " ";
    }
    return text;
  }

  std::unique_ptr<TToviraZulService> service;
};

TEST_F(ServiceUpdatesTest, ItemsKeepTheStoredNamesAndTicksPreferGroups) {
  // The two office entries merge into one group, and "#,nas" becomes the plain host nas. The name
  // x is both a group and a host, and its tick goes to the group. No item is called ghost, yet
  // that name and the empty one stay in the checked names read back below.
  Store("office,pc1|office,pc2|#,nas|laptop|a-.b-.c|x,m|x|", "office|laptop|x|ghost||a-.b-.c");
  service->LoadHosts(service->ReadHosts());
  service->ApplyChecked();
  EXPECT_EQ(Describe(),
            "G:office*,pc1,pc2 H:nas,nas H:laptop*,laptop H:a-.b-.c*,a-.b-.c G:x*,m H:x,x ");
  EXPECT_EQ(service->ReadCheckedNames(),
            (std::vector<std::string>{"office", "laptop", "x", "ghost", "", "a-.b-.c"}));
  EXPECT_EQ(service->FindItem("x", false)->Name, "x");
  EXPECT_EQ(service->FindItem("pc1", false), nullptr);

  // A QPointer turns null when its object is deleted, which lets the test see that the old item
  // was freed and not just dropped from the list.
  QPointer<TUpdateItem> held = service->Items.front().get();
  service->LoadHosts("");
  EXPECT_TRUE(service->Items.empty());
  EXPECT_TRUE(held.isNull()) << "rebuilding frees the old items";
}

TEST_F(ServiceUpdatesTest, ATickSendsTheTickedItemsOfTheStoredList) {
  Store("office,pc1|office,pc2|#,nas|laptop|", "office|laptop|");
  EXPECT_EQ(ZulGlobals->UpdateDriver != nullptr, true);
  // Switched on first, so that finding it off afterwards shows that the tick itself stopped it.
  service->UpdateAllTimer->SetEnabled(true);
  service->UpdateAllTimerTimer();
  EXPECT_FALSE(service->UpdateAllTimer->Enabled());
  EXPECT_EQ(service->UpdateAllTimer->Interval(), 100);
  ASSERT_EQ(Client().sent.size(), 1u);
  EXPECT_EQ(SentNames(0), "&h[]=laptop&g[]=office");

  Client().Complete("laptop:1\r\noffice:11\r\n");
  const std::string log = LogText();
  EXPECT_NE(log.find("] <img index=3> laptop: 網域名稱(DNS)更新成功.\r\n"), std::string::npos);
  EXPECT_NE(log.find("] <img index=3> office: 群組 DNS 更新成功.          \r\n"),
            std::string::npos);
  EXPECT_FALSE(service->UpdateAllTimer->Enabled());
}

TEST_F(ServiceUpdatesTest, ABusyClientPostponesTheTickByFiveSeconds) {
  Store("laptop|", "laptop|");
  // The fake still reports itself idle here, as no request is running; the attached stream alone
  // has to make the service hold back.
  Client().RcvdStream = std::make_unique<std::string>();  // a reply still being handled
  service->UpdateAllTimerTimer();
  EXPECT_TRUE(Client().sent.empty());
  EXPECT_TRUE(service->UpdateAllTimer->Enabled());
  EXPECT_EQ(service->UpdateAllTimer->Interval(), 5000);
}

TEST_F(ServiceUpdatesTest, AFailureRetriesEveryTickedItemAfterTheSharedDelay) {
  Store("a|b|", "a|b|");
  service->UpdateAllTimerTimer();
  Client().Complete("", http_error::kConnectFailed);
  EXPECT_TRUE(service->UpdateAllTimer->Enabled());
  EXPECT_EQ(service->UpdateAllTimer->Interval(), 60000);
  EXPECT_NE(LogText().find("Updating checked: Server unavailable, will retry in 60 seconds."),
            std::string::npos);

  service->UpdateAllTimerTimer();
  ASSERT_EQ(Client().sent.size(), 2u);
  // Names go out in reverse order of the list: a, b is sent as b, a. Both are sent again because
  // the failed round settled neither.
  EXPECT_EQ(SentNames(1), "&h[]=b&h[]=a");
  Client().Complete("a:1\r\nb:x\r\n");
  // Doubling the previous 60000 without the reset would give 120000 here.
  EXPECT_EQ(service->UpdateAllTimer->Interval(), 60000) << "reset by the reply, then doubled";

  // A reply that answers none of the items sent (here an empty page) fails the round alike.
  service->UpdateAllTimerTimer();
  Client().Complete("");
  EXPECT_TRUE(service->UpdateAllTimer->Enabled());
  EXPECT_EQ(service->UpdateAllTimer->Interval(), 60000);
}

TEST_F(ServiceUpdatesTest, StoppingEndsACycleThatWaitsForTheBusyClient) {
  std::string hosts;
  // Eight names of 400 characters come to 3200, too much for a single request, so the cycle has to
  // send in batches.
  for (char c = 'a'; c <= 'h'; ++c) hosts += std::string(400, c) + "|";
  Store(hosts, hosts);
  // The stop event arrives while the cycle waits for the first batch's reply.
  Client().OnSent = [this] { QTimer::singleShot(0, [this] { service->Stopping = true; }); };
  // A zero timer fires only from a running event loop, so the cycle must process events while it
  // waits. The call returning at all, with one request sent, shows that the flag ended the wait.
  service->UpdateAllTimerTimer();  // the first batch is never answered
  EXPECT_EQ(Client().sent.size(), 1u);
  EXPECT_TRUE(service->Stopping);
}

}  // namespace
}  // namespace zul::test
