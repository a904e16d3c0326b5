/*
 * Drives TAddressDetector through whole address checks with a fake HTTP client and a recording
 * driver, for both the desktop and the service traits. A check starts in CheckRemoteAddress, the
 * test then completes the fake request, and the outcome shows in CurrentAddress, the log, the
 * driver's hook calls and the state of the three timers. Timer handlers are called directly, so no
 * test waits for a real interval. The retry delay and the current address live in ZulGlobals and
 * outlast a detector, which is why tests that loop over both drivers reset what they depend on.
 */
#include "engine/address_detection.h"

#include "engine/address_texts.h"
#include "engine/driver_registration.h"
#include "engine/zul_globals.h"
#include "foundation/globals.h"
#include "platform/clock.h"
#include "tests/unit/support/fake_http_client.h"
#include "tests/unit/support/fake_main_window.h"
#include "tests/unit/support/sandbox.h"

#include <QTimer>

#include <memory>
#include <string>
#include <vector>

namespace zul::test {
namespace {

// Records the hooks the detector calls, in order.
class TestDriver : public TAddressDriver {
 public:
  // These two answers steer the detector: the first ends a wait for a running request, the second
  // makes the watch ticks do nothing. The other hooks just record their name, so a test can
  // compare the exact order of calls.
  bool WaitGivesUp() override { return givesUp; }
  bool WatchHeldBack() override { return heldBack; }
  void CheckStarting() override { calls.push_back("starting"); }
  void ShowAddressMode(bool internal) override {
    calls.push_back(internal ? "internal" : "external");
  }
  void AddressLost() override { calls.push_back("lost"); }
  void NewAddressAdopted() override { calls.push_back("new"); }
  void CheckRefusedBySchedule() override { calls.push_back("refused"); }
  void CheckFinished() override { calls.push_back("finished"); }

  bool givesUp = false;
  bool heldBack = false;
  std::vector<std::string> calls;
};

class AddressDetectionTest : public GlobalsTest {
 protected:
  // The factory has to be in place before a detector is made, because the detector's client must
  // be a fake for the cast in Grabber to be valid. The server setting written here is where the
  // request URL of a check comes from.
  void SetUp() override {
    GlobalsTest::SetUp();
    SetHttpClientFactory([] { return std::make_unique<FakeHttpClient>(); });
    Globals->Registry.WriteString("UpdateServer", "http://127.0.0.1:8245");
    Engine();
  }
  // The global pointer is cleared before the detector is freed, so nothing can reach a destroyed
  // detector through it while the base class takes down the rest. ZulGlobals may already be null
  // at this point.
  void TearDown() override {
    if (ZulGlobals) ZulGlobals->AddressDetector = nullptr;
    detector.reset();
    GlobalsTest::TearDown();
  }

  // Replaces the current detector and registers the new one in ZulGlobals, through which settings
  // such as the external update interval reach its timers. The recorded driver calls carry over
  // from the previous detector, so a test that compares them in a loop has to clear them itself.
  TAddressDetector& Make(TAddressDetector::Traits traits) {
    detector = std::make_unique<TAddressDetector>(driver, std::move(traits));
    ZulGlobals->AddressDetector = detector.get();
    return *detector;
  }
  TAddressDetector& Desktop() { return Make(TAddressDetector::DesktopTraits()); }
  TAddressDetector& Service() { return Make(TAddressDetector::ServiceTraits()); }

  FakeHttpClient& Grabber() { return static_cast<FakeHttpClient&>(*detector->IPGrabber); }

  // One whole check: start it, then let the fake server answer.
  void Check(const std::string& body, uint16_t error = 0) {
    // A failed ASSERT leaves this helper but not the test that called it, so the test body goes on
    // after such a failure.
    detector->CheckRemoteAddress();
    ASSERT_TRUE(Grabber().running());
    Grabber().Complete(body, error);
  }

  // The bracket in front and the line end behind pin down the whole message, so a longer line that
  // merely contains it does not match. The time stamp before the bracket is left out, which makes
  // the search independent of the clock.
  bool Logged(const std::string& message) const {
    return LogText().find("] " + message + "\r\n") != std::string::npos;
  }

  TestDriver driver;
  std::unique_ptr<TAddressDetector> detector;
};

TEST_F(AddressDetectionTest, DriversDifferInAgentCacheAndRetryTimerAtStart) {
  struct Case {
    TAddressDetector::Traits traits;
    std::string agent;
    bool noCache, retryOn;
  };
  // The service's retry timer runs from the start, so its first check can come from that timer's
  // tick after 60 seconds. The desktop's stays off until a check fails.
  const Case cases[] = {
      {TAddressDetector::DesktopTraits(), "Zul v2.1.4", true, false},
      {TAddressDetector::ServiceTraits(), "Zul Service v2.1.4", false, true},
  };
  for (const Case& c : cases) {
    TAddressDetector& d = Make(c.traits);
    EXPECT_EQ(d.IPGrabber->Agent, c.agent);
    EXPECT_EQ(d.IPGrabber->NoCache, c.noCache);
    EXPECT_EQ(d.IPGrabber->Accept, "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
    EXPECT_EQ(d.IPGrabber->LocalAddr, "0.0.0.0");
    EXPECT_EQ(d.RetryGrabberTimer->Enabled(), c.retryOn);
    EXPECT_EQ(d.RetryGrabberTimer->Interval(), 60000);
    EXPECT_FALSE(d.IPWatcher->Enabled());
    EXPECT_EQ(d.IPWatcher->Interval(), 5000);
    EXPECT_FALSE(d.ExternalIPWatcher->Enabled());
  }
}

TEST_F(AddressDetectionTest, FirstAnswerIsAdoptedAndTheSameAnswerAgainStartsNoUpdate) {
  FakeMainWindow window;
  TDriverRegistration scoped(&window, nullptr, nullptr);
  Desktop();
  // Raises the shared delay from 30000 to 60000 first; without this step the later check for 30000
  // would hold even if a success reset nothing.
  ZulGlobals->NextRetryDelay();

  detector->CheckRemoteAddress();
  ASSERT_EQ(Grabber().sent.size(), 1u);
  EXPECT_EQ(Grabber().sent[0].URL, "http://127.0.0.1:8245/ip.php");
  // The receive stream exists just while a request is under way: it is set once the check has been
  // sent and null again after the answer has been handled.
  EXPECT_NE(Grabber().RcvdStream, nullptr);
  Grabber().Complete("203.0.113.7");

  EXPECT_EQ(ZulGlobals->CurrentAddress, "203.0.113.7");
  EXPECT_TRUE(Logged("發現目前的 IP 位址, 使用        203.0.113.7 更新.       "));
  EXPECT_EQ(window.trayHint, "Tovira Zul v2.1.4: 203.0.113.7");
  EXPECT_EQ(driver.calls, (std::vector<std::string>{"starting", "external", "new", "finished"}));
  EXPECT_TRUE(detector->ExternalIPWatcher->Enabled());
  EXPECT_FALSE(detector->IPWatcher->Enabled());
  EXPECT_FALSE(detector->Internal);
  EXPECT_EQ(ZulGlobals->RetryDelay, 30000) << "a success resets the shared delay";
  EXPECT_EQ(Grabber().RcvdStream, nullptr);

  // CurrentAddress already holds this answer, so the mode is applied again but the "new" hook
  // stays out of the list.
  driver.calls.clear();
  detector->ExternalIPWatcherTimer();
  Grabber().Complete("203.0.113.7");
  EXPECT_EQ(driver.calls, (std::vector<std::string>{"starting", "external", "finished"}));
  EXPECT_TRUE(detector->ExternalIPWatcher->Enabled()) << "the mode is applied again";
}

TEST_F(AddressDetectionTest, AnyBodyIsLoggedAsTextNeverAsMarkup) {
  Desktop();
  Check("<img index=3><b>proxy</b>");
  // The body is adopted exactly as received; the escaping applies to the log line alone.
  EXPECT_EQ(ZulGlobals->CurrentAddress, "<img index=3><b>proxy</b>");
  EXPECT_TRUE(
      Logged("發現目前的 IP 位址, 使用        &lt;img index=3&gt;&lt;b&gt;proxy&lt;/b&gt; "
             "更新.       "));
}

// A server cannot flood the log: a reply above 4 KiB is a failed check with the usual retry,
// a proxy's page up to that size is still adopted, and line ends in it stay inside the line.
TEST_F(AddressDetectionTest, RepliesAboveFourKibibytesFailAndNoneSplitsALogLine) {
  Service();
  ZulGlobals->ResetRetryDelay();
  const std::size_t logBefore = LogText().size();
  Check(std::string(16 * 1024 * 1024, 'x'));
  EXPECT_TRUE(ZulGlobals->CurrentAddress.empty());
  EXPECT_TRUE(Logged(address_texts::kCheckFailedService + std::string("60 秒.     ")));
  EXPECT_TRUE(detector->RetryGrabberTimer->Enabled());
  // The log grows by less than 1 KiB although 16 MiB came in, so the failure line cannot contain
  // the body.
  EXPECT_LT(LogText().size() - logBefore, 1024u);

  // The two tags take 6 and 7 bytes, together 13, so the page is exactly 4096 bytes long, the
  // largest size that still passes.
  const std::string page = "<html>" + std::string(4096 - 13, 'p') + "</html>";
  Check(page);
  EXPECT_EQ(ZulGlobals->CurrentAddress, page);
  EXPECT_FALSE(detector->RetryGrabberTimer->Enabled());

  // The body carries a line end, a made-up time stamp and an escape byte. Each control byte is
  // logged as a backslash, an x and two hex digits, so the text stays on one log line.
  Check("203.0.113.7\r\n[2026-12-21 10:00:00] \x1b[2Jforged");
  EXPECT_TRUE(
      Logged("發現目前的 IP 位址, 使用        203.0.113.7\\x0D\\x0A[2026-12-21 10:00:00] "
             "\\x1B[2Jforged 更新.       "));
}

TEST_F(AddressDetectionTest, OwnAddressSelectsTheInternalWatch) {
  Service();
  // The loopback address is in the machine's own address list, and that membership is what selects
  // the internal mode.
  Check("127.0.0.1");
  EXPECT_TRUE(detector->Internal);
  EXPECT_TRUE(detector->IPWatcher->Enabled());
  EXPECT_FALSE(detector->ExternalIPWatcher->Enabled());
  EXPECT_FALSE(detector->RetryGrabberTimer->Enabled()) << "a success ends the retries";

  // Still an own address: the tick does nothing.
  detector->IPWatcherTimer();
  EXPECT_EQ(Grabber().sent.size(), 1u);
  EXPECT_TRUE(detector->IPWatcher->Enabled());

  // Gone: the watcher switches itself off and checks again.
  ZulGlobals->CurrentAddress = "203.0.113.7";
  // The current address is no longer in the own list, so the driver hears "lost" before the new
  // check announces "starting".
  detector->IPWatcherTimer();
  EXPECT_EQ(Grabber().sent.size(), 2u);
  EXPECT_FALSE(detector->IPWatcher->Enabled());
  EXPECT_EQ(driver.calls.back(), "starting");
  EXPECT_EQ(driver.calls[driver.calls.size() - 2], "lost");
}

TEST_F(AddressDetectionTest, AnAdapterChangeRunsTheInternalWatchAtOnceAndNothingElse) {
  Service();
  Check("192.0.2.10");
  ASSERT_TRUE(detector->Internal);
  detector->AdaptersChanged();  // the address is still there
  EXPECT_EQ(Grabber().sent.size(), 1u);

  TFixedAdapters moved = SandboxAdapters();
  // Entry 1 of the table is the adapter that holds 192.0.2.10. Changing its address removes the
  // current one from the own list, which is what the internal watch looks for.
  moved.Table[1].Address = "192.0.2.99";
  SetFixedAdapters(moved);
  detector->AdaptersChanged();
  EXPECT_EQ(Grabber().sent.size(), 2u) << "the lost address is checked at once";
  EXPECT_FALSE(detector->IPWatcher->Enabled());
  detector->AdaptersChanged();  // the check runs and the watcher is off: no second one
  EXPECT_EQ(Grabber().sent.size(), 2u);
  Grabber().Complete("203.0.113.7");

  // The answer is not an own address, so the detector has left the internal mode and a further
  // adapter change sends nothing.
  ASSERT_FALSE(detector->Internal);
  detector->AdaptersChanged();
  EXPECT_EQ(Grabber().sent.size(), 2u) << "the NAT/Router/Proxy mode asks only on its timer";
}

TEST_F(AddressDetectionTest, FailuresRetryWithTheGrowingDelayAndTheDriversErrorLine) {
  struct Case {
    TAddressDetector::Traits traits;
    std::string text;
  };
  const Case cases[] = {
      {TAddressDetector::DesktopTraits(),
       "連線至伺服器檢查 IP 位址發生錯誤. 將會重試於                   "},
      {TAddressDetector::ServiceTraits(),
       "連線至伺服器並檢查 IP 位址時發生錯誤.  將會重試於              "},
  };
  for (const Case& c : cases) {
    Make(c.traits);
    // The delay is shared by both drivers, so it goes back to its start for each case. The three
    // failures then give 60, 120 and 240 seconds, and the timer's interval follows the figure in
    // the log line.
    ZulGlobals->ResetRetryDelay();
    // A short body, a transport error and an unusable adapter all count alike.
    Check("1.2.3.");
    EXPECT_TRUE(Logged(c.text + "60 秒.     "));
    EXPECT_TRUE(detector->RetryGrabberTimer->Enabled());
    EXPECT_EQ(detector->RetryGrabberTimer->Interval(), 60000);
    Check("", http_error::kConnectFailed);
    EXPECT_TRUE(Logged(c.text + "120 秒.     "));
    Check("", ERR_ADAPTER_UNUSABLE);
    EXPECT_TRUE(Logged(c.text + "240 秒.     "));
    EXPECT_EQ(detector->RetryGrabberTimer->Interval(), 240000);
    EXPECT_EQ(Grabber().RcvdStream, nullptr);

    // Seven bytes are enough; the next failure starts from 60 s again.
    Check("1.2.3.4");
    EXPECT_EQ(ZulGlobals->CurrentAddress, "1.2.3.4");
    // The success before this reset the delay. Without that reset this fourth failure would wait
    // 480 seconds instead of 60.
    Check("", http_error::kTimedOut);
    EXPECT_EQ(detector->RetryGrabberTimer->Interval(), 60000);

    // The retry tick switches the timer off and checks again.
    detector->RetryGrabberTimerTimer();
    EXPECT_FALSE(detector->RetryGrabberTimer->Enabled());
    EXPECT_TRUE(Grabber().running());
  }
}

TEST_F(AddressDetectionTest, ScheduleRefusalRetriesAfterTheNextFullHourWithoutAnErrorLine) {
  // The clock stands at 23:40, so the next full hour is midnight of the following day, 20 minutes
  // away. With the 30 seconds added on top, the interval is 1230000 ms.
  SetClock([] { return QDateTime(QDate(2026, 12, 27), QTime(23, 40, 0)); });
  ZulGlobals->SetUseScheduleList(true);
  // Scheduling is switched on with an empty list, so the check is refused at the fixed time and no
  // request goes out.
  ZulGlobals->WriteScheduleList(TScheduleList{});
  Desktop();
  const std::string before = LogText();

  detector->CheckRemoteAddress();

  EXPECT_TRUE(Grabber().sent.empty());
  EXPECT_EQ(Grabber().RcvdStream, nullptr) << "the handler has run before the call returned";
  EXPECT_EQ(driver.calls, (std::vector<std::string>{"starting", "refused", "finished"}));
  EXPECT_TRUE(detector->RetryGrabberTimer->Enabled());
  EXPECT_EQ(detector->RetryGrabberTimer->Interval(), 20 * 60 * 1000 + 30000);
  EXPECT_EQ(ZulGlobals->RetryDelay, 30000) << "a refusal leaves the shared delay alone";
  // The log only grows during this test, so cutting off its earlier length leaves exactly the
  // lines this check added.
  const std::string added = LogText().substr(before.size());
  EXPECT_EQ(added.find("將會重試於"), std::string::npos);
  EXPECT_NE(added.find(address_texts::kScheduleRefused), std::string::npos);
}

TEST_F(AddressDetectionTest, WithAnAdapterChosenTheDesktopUpdatesAfterEverySuccess) {
  // The adapter setting is a position in the own address list, so the test looks up where the
  // loopback address stands instead of assuming an index.
  const auto& own = ZulGlobals->LocalAddresses(false);
  const auto loopback = std::find(own.begin(), own.end(), "127.0.0.1");
  ASSERT_NE(loopback, own.end());
  ZulGlobals->SetAdapter(static_cast<int32_t>(loopback - own.begin()));

  struct Case {
    TAddressDetector::Traits traits;
    std::vector<std::string> secondCheck;
  };
  const Case cases[] = {
      {TAddressDetector::DesktopTraits(), {"starting", "internal", "new", "finished"}},
      {TAddressDetector::ServiceTraits(), {"starting", "internal", "finished"}},
  };
  for (const Case& c : cases) {
    Make(c.traits);
    ZulGlobals->CurrentAddress.clear();
    Check("203.0.113.7");
    EXPECT_EQ(ZulGlobals->CurrentAddress, "127.0.0.1") << "the adapter's address is reported";
    // The server now answers what CurrentAddress holds.
    driver.calls.clear();
    // The answer equals CurrentAddress, so for the service nothing is new. The desktop reports
    // "new" all the same while an adapter is chosen.
    Check("127.0.0.1");
    EXPECT_EQ(driver.calls, c.secondCheck);
  }
}

TEST_F(AddressDetectionTest, ServiceRereadsTheIntervalAndHoldsBackItsWatchTicks) {
  for (const bool service : {false, true}) {
    Make(service ? TAddressDetector::ServiceTraits() : TAddressDetector::DesktopTraits());
    // Writing the setting also sets the interval of the registered watcher. The next line puts it
    // back to 300000, so that after the tick 600000 can only mean the setting was read again.
    ZulGlobals->SetExternalUpdate("600000");
    detector->ExternalIPWatcher->SetInterval(300000);
    detector->SetAddressMode(false);

    detector->ExternalIPWatcherTimer();
    EXPECT_FALSE(detector->ExternalIPWatcher->Enabled());
    EXPECT_EQ(detector->ExternalIPWatcher->Interval(), service ? 600000 : 300000);
    EXPECT_TRUE(Grabber().running());
    Grabber().Complete("203.0.113.7");
  }

  // While the desktop window exists the service's watch ticks do nothing at all.
  driver.heldBack = true;
  // This address is not an own one, so without the hold the internal tick would report it lost and
  // start a check. Both watchers stay enabled, which lets a later tick act once the hold ends.
  ZulGlobals->CurrentAddress = "203.0.113.9";
  const std::size_t sent = Grabber().sent.size();
  detector->SetAddressMode(false);
  detector->ExternalIPWatcherTimer();
  EXPECT_TRUE(detector->ExternalIPWatcher->Enabled());
  detector->SetAddressMode(true);
  detector->IPWatcherTimer();
  EXPECT_TRUE(detector->IPWatcher->Enabled());
  EXPECT_FALSE(Grabber().running());
  EXPECT_EQ(Grabber().sent.size(), sent);
}

TEST_F(AddressDetectionTest, WritingExternalUpdateSetsTheRegisteredWatcher) {
  Desktop();
  ZulGlobals->SetExternalUpdate("900000");
  EXPECT_EQ(detector->ExternalIPWatcher->Interval(), 900000);
  // With no detector registered the setting has no timer to reach, so the interval keeps its
  // earlier value.
  ZulGlobals->AddressDetector = nullptr;
  ZulGlobals->SetExternalUpdate("600000");
  EXPECT_EQ(detector->ExternalIPWatcher->Interval(), 900000);
}

TEST_F(AddressDetectionTest, CheckWaitsForTheRunningRequestOrGivesUp) {
  Service();
  detector->CheckRemoteAddress();
  ASSERT_EQ(Grabber().sent.size(), 1u);

  // The running request ends inside the wait; the waiting check then goes out.
  QTimer::singleShot(0, [this] { Grabber().Complete("203.0.113.7"); });
  // The second call has to process events while it waits, otherwise the zero timer would not fire
  // and the first request would never end. Once it has ended, the waiting check sends the second
  // request.
  detector->CheckRemoteAddress();
  EXPECT_EQ(ZulGlobals->CurrentAddress, "203.0.113.7");
  EXPECT_EQ(Grabber().sent.size(), 2u);

  // Stopping: the wait gives up and nothing more is sent.
  driver.givesUp = true;
  // The second request is still running, so this call enters the wait as well, and the driver's
  // answer ends it without a third request.
  detector->CheckRemoteAddress();
  EXPECT_EQ(Grabber().sent.size(), 2u);
}

// A tick that comes while a check still runs (the service's retry timer is on from creation)
// waits for it. When that check fails, its line names the delay of the next try, and the
// waiting tick must not send before it.
TEST_F(AddressDetectionTest, ACheckThatWaitedForAFailedOneLeavesTheNextTryToItsRetry) {
  for (const bool service : {true, false}) {
    Make(service ? TAddressDetector::ServiceTraits() : TAddressDetector::DesktopTraits());
    ZulGlobals->ResetRetryDelay();
    detector->CheckRemoteAddress();
    QTimer::singleShot(0, [this] { Grabber().Complete("", http_error::kTimedOut); });
    // The tick finds the request running and waits. The queued failure arrives inside that wait
    // and sets the retry timer to 60 seconds, and the tick then returns without sending, so the
    // count stays at one.
    detector->RetryGrabberTimerTimer();

    ASSERT_EQ(Grabber().sent.size(), 1u) << "service " << service;
    EXPECT_TRUE(Logged(std::string(service ? address_texts::kCheckFailedService
                                           : address_texts::kCheckFailedDesktop) +
                       "60 秒.     "));
    EXPECT_TRUE(detector->RetryGrabberTimer->Enabled());
    EXPECT_EQ(detector->RetryGrabberTimer->Interval(), 60000);

    // The retry itself goes out when its time has come.
    detector->RetryGrabberTimerTimer();
    EXPECT_EQ(Grabber().sent.size(), 2u);
    Grabber().Complete("203.0.113.7");
  }
}

}  // namespace
}  // namespace zul::test
