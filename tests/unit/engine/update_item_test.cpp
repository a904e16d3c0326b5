/*
 * Checks TUpdateItem::UpdateSingle, which sends one item on a client of its own, apart from the
 * engine's batch client. Each test starts an update, completes the item's fake client with a body
 * or an error, and reads the result from the fake window, the scripted driver and the launcher
 * record. ReleaseClient has to follow a completed update before the same item is started again.
 */
#include "tests/unit/engine/update_fixture.h"

#include "platform/clock.h"

namespace zul::test {
namespace {

class SingleUpdateTest : public UpdateTest {
 protected:
  // The base class installs the factory for fake clients, so it has to run before Start creates
  // the engine. The item is a group, which shows in the query and in the start line.
  void SetUp() override {
    UpdateTest::SetUp();
    Start(true);
    item = driver.Add("office", true);
  }
  // The cast holds because the factory set by the base fixture makes only FakeHttpClient objects.
  // The item must have a client by then.
  FakeHttpClient& ItemClient() { return static_cast<FakeHttpClient&>(*item->Client); }

  // The driver owns the item. It holds items through unique_ptr, so this pointer stays valid when
  // a test adds more.
  TUpdateItem* item = nullptr;
};

TEST_F(SingleUpdateTest, SendsTheItemAloneOnItsOwnClient) {
  item->UpdateSingle();
  ASSERT_TRUE(item->Client);
  ASSERT_EQ(ItemClient().sent.size(), 1u);
  EXPECT_EQ(ItemClient().sent[0].Agent, "Zul v2.1.4");
  EXPECT_TRUE(ItemClient().sent[0].NoCache);
  EXPECT_EQ(Query(ItemClient().sent[0].URL), std::string(kAccountQuery) + "&g[]=office");
  EXPECT_EQ(window.Image(item), 0);
  EXPECT_EQ(window.console, std::vector<std::string>{"Updating group: office"});
  EXPECT_TRUE(Client().sent.empty()) << "the engine's client is not used";

  item->UpdateSingle();  // one single update at a time
  EXPECT_EQ(ItemClient().sent.size(), 1u);

  TUpdateItem* host = driver.Add("nas");
  host->UpdateSingle();
  EXPECT_EQ(window.console.back(), "正在更新主機:  nas");
}

struct SingleCase {
  const char* name;
  std::string body;
  uint16_t error;
  int image;
  std::vector<std::string> lines;  // after the start line
  int retryInterval;               // 0: no retry armed
};

TEST_F(SingleUpdateTest, TheReplyDecidesImageLogAndRetry) {
  // The clock matters for the schedule refusal: 90000 ms after 10:59:00 is 11:00:30, past the
  // refused hour.
  SetClock([] { return QDateTime(QDate(2026, 12, 21), QTime(10, 59)); });
  // In the first row 251 + 4 = 255 bytes, so the code is just within reach. In the second the
  // filler alone takes up 255, so the code is never seen and the reply counts as having none.
  const SingleCase cases[] = {
      // Only the first 255 bytes are read: the code stands at its end.
      {"current",
       std::string(251, 'x') + ":12" + "9",
       0,
       4,
       {"<img index=4> office: 是現在的群組網域名稱(DNS), 不需要更新. "},
       0},
      {"code beyond 255 bytes",
       std::string(255, 'x') + ":1",
       0,
       2,
       {"<img index=2> office: 得不到伺服器, 將會重試於          60 秒.     ",
        "office: 得不到伺服器, 將會重試於          60 seconds."},
       60000},
      {"transport failure",
       "",
       http_error::kTimedOut,
       2,
       {"office: 得不到伺服器, 將會重試於          60 seconds."},
       60000},
      {"schedule refusal", "", ERR_SCHEDULE_REFUSED, 18, {}, 90000},
  };
  for (const SingleCase& c : cases) {
    // The item, driver and engine are shared by all rows, so the delay and the records are reset
    // to keep one row's retry out of the next.
    ZulGlobals->ResetRetryDelay();
    // Assigning a new value empties the records but keeps the object in place, so MainWindow still
    // points to it.
    window = FakeMainWindow();
    driver.retries.clear();
    driver.done.clear();
    item->UpdateSingle();
    ItemClient().Complete(c.body, c.error);
    EXPECT_EQ(window.Image(item), c.image) << c.name;
    // The first console line is the start line, the same for each row, and is skipped.
    EXPECT_EQ(std::vector<std::string>(window.console.begin() + 1, window.console.end()), c.lines)
        << c.name;
    EXPECT_EQ(driver.retries,
              c.retryInterval ? std::vector<int>{c.retryInterval} : std::vector<int>{})
        << c.name;
    EXPECT_EQ(driver.done, std::vector<TUpdateItem*>{item}) << c.name;
    EXPECT_EQ(window.startEnableEditTimer, 1) << c.name;
    EXPECT_FALSE(item->Client->RcvdStream) << c.name;
    item->ReleaseClient();  // what the window does on WM_ZUL_ITEM_DONE
  }
  EXPECT_TRUE(launched.empty()) << "a single update runs no task";
}

// A name from the server that looks like markup reaches the log as text, never as a tag.
TEST_F(SingleUpdateTest, NamesFromTheServerAreEscapedInEveryLine) {
  // The name opens with the same tag as a successful update, so without escaping it could pass for
  // a result image. It also holds a quote and an ampersand, to cover all four escaped characters.
  TUpdateItem* hostile = driver.Add("<img index=3>\"&");
  const std::string shown = "&lt;img index=3&gt;&quot;&amp;";
  // One round succeeds and one times out, so the start line and both kinds of result line are
  // covered.
  for (uint16_t error : {uint16_t{0}, http_error::kTimedOut}) {
    hostile->UpdateSingle();
    static_cast<FakeHttpClient&>(*hostile->Client).Complete("x:1", error);
    hostile->ReleaseClient();
  }
  EXPECT_EQ(window.console, (std::vector<std::string>{
                              "正在更新主機:  " + shown,
                              "<img index=3> " + shown + ": 網域名稱(DNS)更新成功.",
                              "正在更新主機:  " + shown,
                              shown + ": 得不到伺服器, 將會重試於          60 seconds.",
                          }));
}

}  // namespace
}  // namespace zul::test
