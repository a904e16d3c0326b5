/*
 * Drives whole update cycles of the engine with a fake driver, window and HTTP client, and checks
 * what was sent, shown, logged and scheduled. A test fills the driver's list, calls SendUpdates
 * and plays the server with Complete or AnswerBatch; the engine then sets images, arms a retry or
 * launches the tasks. SendUpdates waits for the reply to one batch before it sends the next, so a
 * cycle of several requests needs driver.Answer set beforehand, while the last reply is given
 * after the call has returned.
 */
#include "tests/unit/engine/update_fixture.h"

#include "platform/clock.h"

#include <QFile>

#include <unistd.h>

#include <fstream>

namespace zul::test {
namespace {

// A batch grows only while the Base64 form of its URL with one more host stays below this.
constexpr std::size_t kLimit = 2000;

// Cuts the account part off a sent query and leaves the host and group parameters. A query that
// does not start with the account gets a marker in front, so the caller's comparison fails and
// shows the whole query.
std::string Names(const std::string& query) {
  const std::string account = kAccountQuery;
  return query.rfind(account, 0) == 0 ? query.substr(account.size()) : "(no account) " + query;
}

TEST_F(UpdateTest, TwentyShortNamesGoInOneRequestInReverseOrder) {
  TZulGlobals& engine = Start(false);
  // Each name is put in front of the earlier ones, since the engine walks the list from its end:
  // office, added last, comes first.
  std::string expected;
  for (int i = 0; i < 20; ++i) {
    driver.Add("host" + std::to_string(i));
    expected = "&h[]=host" + std::to_string(i) + expected;
  }
  driver.Add("office", true);
  expected = "&g[]=office" + expected;

  engine.SendUpdates(driver.All(), true);

  ASSERT_EQ(Client().sent.size(), 1u);
  EXPECT_EQ(Client().sent[0].Agent, "Zul v2.1.4");
  EXPECT_TRUE(Client().sent[0].NoCache);
  EXPECT_EQ(Client().sent[0].URL.rfind("http://127.0.0.1:9/zulupdate.php?request=", 0), 0u);
  EXPECT_EQ(SentQuery(0), std::string(kAccountQuery) + expected);
  // No reply was given, so the single batch is still under way and its 20 hosts and one group are
  // all pending.
  EXPECT_TRUE(engine.LastBatch);
  EXPECT_EQ(engine.Pending.size(), 21u);
}

TEST_F(UpdateTest, LongNamesSplitIntoFullBatchesAndTheTasksRunOnceAfterTheLast) {
  TZulGlobals& engine = Start(false);
  AddTask(0, "/bin/true %IP", true, true);
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) {
    // With &h[]= a name takes 305 bytes. Base64 makes 4 characters of 3 bytes, so a URL below the
    // limit has at most 1497 bytes: no more than four names fit, and 12 names need at least three
    // requests.
    names.push_back(std::string(300, static_cast<char>('a' + i)));
    driver.Add(names.back(), i % 3 == 0);
  }
  std::vector<bool> lastBatchFlags;
  // Runs while the engine waits for a reply. LastBatch is noted before AnswerBatch, because the
  // answer moves the engine on.
  auto answer = [&] {
    if (!Client().running()) return;
    lastBatchFlags.push_back(engine.LastBatch);
    EXPECT_TRUE(launched.empty()) << "tasks ran before the last reply";
    AnswerBatch();
  };
  driver.Answer = answer;
  engine.SendUpdates(driver.All(), true);
  answer();  // the reply to the last batch arrives after SendUpdates has returned

  const std::size_t requests = Client().sent.size();
  ASSERT_GT(requests, 1u);
  EXPECT_EQ(lastBatchFlags, [&] {
    std::vector<bool> flags(requests, false);
    flags.back() = true;
    return flags;
  }());
  EXPECT_EQ(launched.size(), 1u);
  EXPECT_EQ(driver.cyclesAnswered, 1) << "the driver hears of the end after the last reply only";

  // All names once, from the end of the list, each batch as full as the limit allows.
  std::string all;
  for (std::size_t i = 0; i < requests; ++i) {
    const std::string url = "http://127.0.0.1:9/zulupdate.php?" + SentQuery(i);
    const std::string batch = Names(SentQuery(i));
    all += batch;
    EXPECT_LT(Base64Encode(url).size(), kLimit) << "batch " << i;
    if (i + 1 < requests) {
      // The first name of the next batch is added to this URL to show that it did not fit. All
      // names have 300 characters and &g[]= is as long as &h[]=, so the kind of entry does not
      // change the length.
      const std::string next = Names(SentQuery(i + 1));
      const std::string nextName = next.substr(next.find('=') + 1, 300);
      EXPECT_GE(Base64Encode(url + "&h[]=" + nextName).size(), kLimit) << "batch " << i;
    }
  }
  // The batches joined in sending order must give the reversed list, so no name is lost or doubled
  // at a batch border.
  std::string expected;
  for (int i = 11; i >= 0; --i) expected += (i % 3 == 0 ? "&g[]=" : "&h[]=") + names[i];
  EXPECT_EQ(all, expected);
}

TEST_F(UpdateTest, ANameAboveTheLimitStillGoesOutAlone) {
  TZulGlobals& engine = Start(false);
  driver.Add("short");
  // 1600 bytes become 2136 Base64 characters, above the limit even without the rest of the URL.
  // Added last, the name comes first, and it must neither be dropped nor take the short one along.
  driver.Add(std::string(1600, 'x'));
  driver.Answer = [&] { AnswerBatch(); };
  engine.SendUpdates(driver.All(), true);
  ASSERT_EQ(Client().sent.size(), 2u);
  EXPECT_EQ(Names(SentQuery(0)), "&h[]=" + std::string(1600, 'x'));
  EXPECT_EQ(Names(SentQuery(1)), "&h[]=short");
}

TEST_F(UpdateTest, TheChosenAdapterAddressIsReported) {
  TZulGlobals& engine = Start(false);
  const std::vector<std::string> addresses = engine.LocalAddresses(false);
  ASSERT_FALSE(addresses.empty());
  engine.SetAdapter(0);
  driver.Add("laptop");
  engine.SendUpdates(driver.All(), true);
  EXPECT_EQ(Names(SentQuery(0)), "&h[]=laptop&ip=" + addresses[0]);
}

// --- reply lines

struct ReplyCase {
  const char* line;
  // For a code the program does not know this is -1, and the console line then has no img tag.
  int image;
  // Null where just the start of the line is checked.
  const char* logged;  // byte for byte
};

TEST_F(UpdateTest, EachReplyCodeShowsItsImageAndText) {
  Start(true);
  TUpdateItem* item = driver.Add("h");
  const ReplyCase cases[] = {
      {"h:0", 4, "<img index=4> h: 是現在的網域名稱(DNS),不需要更新."},
      {"h:1", 3, "<img index=3> h: 網域名稱(DNS)更新成功."},
      {"h:2", 7,
       "<img index=7> h: 沒有如此的主機, 按  <a name=\"refreshhosts\" hint=\"按這裡可以重新整理主機"
       "清單         \">這裡</a> 重新整理主機清單.    "},
      {"h:3", 14,
       "<img index=14> h: 使用者名稱 / 密碼不正確, 請       <a name=\"editpassword\" hint=\"按這裡"
       "可以編輯您的使用者名稱和密碼選項               \">按這裡    </a> 編輯它. "},
      {"h: 4\r", 14, nullptr},
      {"h:5", 12, "<img index=12> h: 今天更新太多次.            "},
      {"h:6", 10,
       "<img index=10> h: 帳號已被禁止, 看    <a name=\"tos\" hint=\"按這裡可以檢視 Tovira 服務期限"
       "                \">TOS</a>."},
      {"h:7", 7, nullptr},
      {"h:8", 10, "<img index=10> h: 主機不可使用. "},
      {"h:9", 6, nullptr},
      {"h:10", 7, nullptr},
      {"h:11", 3, "<img index=3> h: 群組 DNS 更新成功.          "},
      {"h:12", 4, "<img index=4> h: 是現在的群組網域名稱(DNS), 不需要更新. "},
      {"h:13", -1, "h: 不支援答覆, 程式需要升級!                "},
      {"h:123", 4, nullptr},  // two digits are read
  };
  for (const ReplyCase& c : cases) {
    window.console.clear();
    // No request was sent: UpdateRequestDone takes the body from RcvdStream and finds the item by
    // name. The item stays in the list from case to case, so its image has to be set anew by the
    // reply.
    Client().RcvdStream = std::make_unique<std::string>(c.line);
    ZulGlobals->UpdateRequestDone(&Client(), THttpRequest::httpGET, 0);
    EXPECT_EQ(window.Image(item), c.image) << c.line;
    ASSERT_EQ(window.console.size(), 1u) << c.line;
    if (c.logged) {
      EXPECT_EQ(window.console[0], c.logged);
    }
    EXPECT_EQ(window.console[0].rfind(c.image < 0 ? "h: " : "<img index=", 0), 0u) << c.line;
    // Codes that refuse the update, such as 3 or 5, are answers too and arm no retry.
    EXPECT_TRUE(driver.retries.empty()) << c.line;
    EXPECT_FALSE(Client().RcvdStream) << "the receive stream is freed";
  }
}

TEST_F(UpdateTest, ALineWithoutCodeStopsTheReadingAndArmsTheRetry) {
  TZulGlobals& engine = Start(true);
  AddTask(0, "/bin/true", true, false);
  TUpdateItem* h1 = driver.Add("h1");
  TUpdateItem* h2 = driver.Add("h2");
  TUpdateItem* h3 = driver.Add("h3");
  engine.SendUpdates(driver.All(), true);
  // nobody is not in the list and is passed over without a console line. h2 has no digits after
  // its colon, which ends the reading, so h3:0 has no effect.
  Client().Complete("h1:1\rnobody:1\r\nh2:x\nh3:0\r\n");

  // Every item of the failed batch waits for the retry, the one already shown too.
  EXPECT_EQ(window.Image(h1), 2);
  EXPECT_EQ(window.Image(h2), 2);
  EXPECT_EQ(window.Image(h3), 2);
  ASSERT_EQ(window.console.size(), 3u) << "the line after the failed one is not read";
  EXPECT_EQ(window.console[0], "<img index=3> h1: 網域名稱(DNS)更新成功.");
  EXPECT_EQ(window.console[1], "<img index=2> h2: 得不到伺服器, 將會重試於          60 秒.     ");
  EXPECT_EQ(window.console[2],
            "<img index=2> Updating checked: Server unavailable, will retry in 60 seconds.");
  EXPECT_EQ(driver.retries, std::vector<int>{60000});
  // The reply for h1 was read before the failure. With no host answered the tasks stay back, as
  // the next test shows.
  EXPECT_EQ(launched.size(), 1u) << "the tasks still run after the last batch";
  EXPECT_TRUE(engine.Pending.empty());
}

// An empty body, a redirect or an unrelated page answers none of the hosts that were sent:
// the round failed, in both modes, with the retry line and the shared delay, and no task runs.
TEST_F(UpdateTest, AReplyThatAnswersNoneOfTheHostsSentFailsTheRound) {
  // The bodies fail in different ways: no line at all, a line whose text after the first colon is
  // no number, and well-formed lines whose names are neither a nor b.
  const char* const bodies[] = {
      "", "<html><body>302 Found: <a href=\"http://127.0.0.1/x\">here</a></body></html>\r\n",
      "nobody:1\r\nc:1\r\n",  // c is a host of the list, but not one of this round
  };
  for (const bool desktop : {false, true}) {
    TZulGlobals& engine = Start(desktop);
    AddTask(0, "/bin/true", true, true);
    TUpdateItem* a = driver.Add("a");
    TUpdateItem* b = driver.Add("b");
    driver.Add("c");
    for (const char* body : bodies) {
      driver.retries.clear();
      launched.clear();
      window.console.clear();
      // The delay grows with each failed round, so without the reset the second body would not
      // give 60000 again.
      engine.ResetRetryDelay();
      engine.SendUpdates({a, b}, true);
      Client().Complete(body);

      EXPECT_EQ(driver.retries, std::vector<int>{60000}) << body;
      EXPECT_NE(LogText().find("] <img index=2> Updating checked: Server unavailable, will retry "
                               "in 60 seconds.\r\n"),
                std::string::npos)
          << body;
      EXPECT_TRUE(engine.Pending.empty());
      EXPECT_TRUE(launched.empty()) << "an unanswered round runs no task";
      EXPECT_EQ(driver.cyclesAnswered, 0);
      if (desktop) {
        EXPECT_EQ(window.Image(a), 2) << body;
        EXPECT_EQ(window.Image(b), 2) << body;
      }
    }
    // One host answered is an answered round; the other keeps its image until the next one.
    engine.SendUpdates({a, b}, true);
    Client().Complete("a:1");
    // This entry is left from the last body of the loop, so the answered round has added no retry.
    // The loop emptied launched as well, so the one task belongs to this round.
    EXPECT_EQ(driver.retries, std::vector<int>{60000});
    EXPECT_EQ(launched.size(), 1u);
    // The second pass uses the same driver, whose list and count must not carry over. Clearing
    // frees the items, so a and b are invalid from here on.
    driver.items.clear();
    driver.cyclesAnswered = 0;
  }
}

TEST_F(UpdateTest, AReplyNamesTheHostBeforeAGroupOfTheSameName) {
  TZulGlobals& engine = Start(true);
  TUpdateItem* group = driver.Add("x", true);
  TUpdateItem* host = driver.Add("x");
  TUpdateItem* onlyGroup = driver.Add("g", true);
  engine.SendUpdates(driver.All(), true);
  // The group x stands before the host x in the list, so a plain search by name would hit the
  // group. Image 0 shows that it was left alone, while g, which has no host of that name, reaches
  // its group.
  Client().Complete("x:1\ng:11");
  EXPECT_EQ(window.Image(host), 3);
  EXPECT_EQ(window.Image(group), 0);
  EXPECT_EQ(window.Image(onlyGroup), 3);
}

// --- failures

TEST_F(UpdateTest, ATransportFailureStopsTheCycleAndRetriesWithTheGrowingDelay) {
  TZulGlobals& engine = Start(true);
  // An entry takes 405 bytes, so at most three fit in a batch and eight names need at least three
  // batches. Item 7 goes out in the first one, which fails.
  for (int i = 0; i < 8; ++i) driver.Add(std::string(400, static_cast<char>('a' + i)));
  TUpdateItem* unticked = driver.items[7].get();
  window.unticked.insert(unticked);
  driver.Answer = [&] {
    if (Client().running()) Client().Complete("", http_error::kConnectFailed);
  };
  engine.SendUpdates(driver.All(), false);

  EXPECT_EQ(Client().sent.size(), 1u) << "the rest of the cycle is not sent";
  EXPECT_EQ(driver.retryTag, 0);
  // Ticked rows show image 2 even if their batch was never sent.
  for (const auto& item : driver.items) {
    // The unticked row is in the failed batch, whose ticked rows alone are marked.
    EXPECT_EQ(window.Image(item.get()), item.get() == unticked ? 0 : 2) << item->Name[0];
  }
  EXPECT_EQ(window.console.back(),
            "<img index=2> Updating checked: Server unavailable, will retry in 60 seconds.");
  EXPECT_TRUE(engine.Pending.empty());
  EXPECT_TRUE(launched.empty());

  // The second failure in a row doubles the delay from 60 to 120 seconds.
  engine.SendUpdates(driver.All(), false);
  EXPECT_EQ(driver.retries, (std::vector<int>{60000, 120000}));
}

TEST_F(UpdateTest, AScheduleRefusalHoldsEveryBatchUntilAfterTheNextHour) {
  TZulGlobals& engine = Start(true);
  SetClock([] { return QDateTime(QDate(2026, 12, 21), QTime(10, 15)); });
  engine.SetUseScheduleList(true);
  // All fields are zero, which lets no update through at the fixed time.
  TScheduleList closed{};
  engine.WriteScheduleList(closed);
  AddTask(0, "/bin/true", true, true);
  for (int i = 0; i < 8; ++i) driver.Add(std::string(400, static_cast<char>('a' + i)));

  engine.SendUpdates(driver.All(), true);

  EXPECT_TRUE(Client().sent.empty());
  // Unlike a failed connection, a refusal does not end the cycle: the later batches are tried and
  // arm the retry again, yet the console tells of it once.
  ASSERT_GT(driver.retries.size(), 1u) << "every batch was tried";
  // From 10:15 to 11:00 is 45 minutes; with 30 seconds more that makes 2730 seconds, or 2730000
  // ms.
  for (int retry : driver.retries) EXPECT_EQ(retry, (45 * 60 + 30) * 1000);
  for (const auto& item : driver.items) EXPECT_EQ(window.Image(item.get()), 18);
  EXPECT_TRUE(launched.empty());
  EXPECT_EQ(std::count_if(window.console.begin(), window.console.end(),
                          [](const std::string& l) { return l.find("scheduling") != l.npos; }),
            1);
}

TEST_F(UpdateTest, ItemsFreedDuringTheWaitDropOutAndAGiveUpEndsTheCycle) {
  TZulGlobals& engine = Start(false);
  for (int i = 0; i < 9; ++i) driver.Add(std::string(400, static_cast<char>('a' + i)));
  int answered = 0;
  driver.Answer = [&] {
    if (!Client().running()) return;
    if (++answered == 1) driver.items[0].reset();  // the host list was rebuilt meanwhile
    // Set while the engine waits for the second reply. At most three of the nine names fit in a
    // batch, so a further batch would be due and must not go out.
    if (answered == 2) driver.givesUp = true;
    AnswerBatch();
  };
  engine.SendUpdates(driver.All(), true);
  std::string sent;
  for (std::size_t i = 0; i < Client().sent.size(); ++i) sent += Names(SentQuery(i));
  EXPECT_EQ(sent.find(std::string(400, 'a')), std::string::npos);
  EXPECT_EQ(Client().sent.size(), 2u) << "no batch after the wait gave up";
}

// --- retirement

class RetirementTest : public UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    // A skip in SetUp also keeps the test body from running, so other users than root get no
    // result from these tests.
    if (geteuid() != 0) GTEST_SKIP() << "the service is managed only as root";
    setenv("ZUL_FAKE_SYSTEMCTL_STATE", "active", 1);
    std::ofstream(PathIn("systemd/ToviraZulService.service")) << "[Service]\n";
  }
};

TEST_F(RetirementTest, CodeNinetyNineWritesTheMarkerRemovesTheServiceAndEnds) {
  TZulGlobals& engine = Start(false);
  AddTask(0, "/bin/true", true, true);
  driver.Add("a");
  TUpdateItem* b = driver.Add("b");
  engine.SendUpdates(driver.All(), true);
  Client().Complete("a:99\r\nb:1\r\n");

  EXPECT_TRUE(Globals->Registry.ReadBool("Expiredv2.1.4"));
  // The order counts: ask for the state, stop, disable, reload. With --no-block systemctl does not
  // wait until the service has stopped.
  EXPECT_EQ(SystemctlCalls(),
            "is-active ToviraZulService.service\n"
            "stop --no-block ToviraZulService.service\n"
            "disable ToviraZulService.service\n"
            "daemon-reload\n");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(PathIn("systemd/ToviraZulService.service"))));
  EXPECT_EQ(driver.endings, 1);
  EXPECT_TRUE(launched.empty()) << "no task runs once the version is retired";
  EXPECT_EQ(LogText().find("b: "), std::string::npos) << "later lines are not shown";
  EXPECT_EQ(LogText().find(" a"), std::string::npos) << "code 99 shows no line of its own";
  (void)b;
}

TEST_F(RetirementTest, TheDesktopShowsTheMessageFirst) {
  TZulGlobals& engine = Start(true);
  driver.Add("a");
  engine.SendUpdates(driver.All(), true);
  Client().Complete("a:99");
  EXPECT_EQ(window.retirementMessages, 1);
  EXPECT_EQ(driver.endings, 1);
  EXPECT_TRUE(Globals->Registry.ReadBool("Expiredv2.1.4"));
}

}  // namespace
}  // namespace zul::test
