/*
 * Checks the periodic fetch that SetUpKeepAlive hangs on a timer and an HTTP client. No real time
 * passes: a test calls timer.OnTimer() for a tick and client.Complete() for the server's answer,
 * then looks at what the fake client recorded. The gate passed to SetUpKeepAlive decides whether a
 * tick asks the stay-online setting itself. The last test leaves the timer out and samples
 * PickPopularSite directly.
 */
#include "engine/keep_alive.h"

#include "engine/driver_registration.h"
#include "engine/zul_globals.h"
#include "foundation/globals.h"
#include "tests/unit/support/fake_http_client.h"
#include "tests/unit/support/fake_main_window.h"
#include "tests/unit/support/sandbox.h"

#include <algorithm>
#include <map>
#include <string>

namespace zul::test {
namespace {

class KeepAliveTest : public GlobalsTest {
 protected:
  void SetUp() override {
    GlobalsTest::SetUp();
    Engine();
  }

  FakeHttpClient client;
  TTimer timer;
};

TEST_F(KeepAliveTest, TickPreparesAPlainFetchOfAPopularSite) {
  SetUpKeepAlive(client, timer, TKeepAliveGate::SettingAskedEachTick);
  EXPECT_TRUE(timer.Enabled()) << "the service's timer runs from the start";
  EXPECT_EQ(timer.Interval(), 600000);
  EXPECT_TRUE(client.URL.empty());

  // Under this gate a tick sends nothing unless the setting is on, so it has to be set before the
  // timer fires.
  ZulGlobals->SetStayOnline(true);
  Globals->SetProxyAddress("127.0.0.1");
  Globals->SetAltPort(true);
  timer.OnTimer();

  ASSERT_EQ(client.sent.size(), 1u);
  const auto& sent = client.sent[0];
  EXPECT_EQ(sent.Agent, "Mozilla/3.0 (compatible)");
  EXPECT_TRUE(sent.NoCache);
  EXPECT_EQ(sent.Accept, "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
  EXPECT_EQ(sent.Proxy, "127.0.0.1");
  // The site is drawn at random, so the test can only ask whether the URL is in the list. An exact
  // match also shows that no port was rewritten, although the alternative port is on.
  EXPECT_NE(std::find(PopularSites.begin(), PopularSites.end(), sent.URL), PopularSites.end())
      << "unchanged by the alternative port: " << sent.URL;

  // Busy: the next tick sends nothing; the completion frees the buffer, whatever the result.
  timer.OnTimer();
  EXPECT_EQ(client.sent.size(), 1u);
  client.Complete("", http_error::kLookupFailed);
  EXPECT_EQ(client.RcvdStream, nullptr);
  timer.OnTimer();
  EXPECT_EQ(client.sent.size(), 2u);
}

// The stay-online setting is left untouched here, so the same tick sends nothing for the service
// and one request for the desktop.
TEST_F(KeepAliveTest, TheGateDecidesWhoAsksTheSetting) {
  // The service asks at every tick.
  SetUpKeepAlive(client, timer, TKeepAliveGate::SettingAskedEachTick);
  timer.OnTimer();
  EXPECT_TRUE(client.sent.empty());
  EXPECT_EQ(client.RcvdStream, nullptr);

  // The desktop starts with the timer off and leaves the setting to whoever switches it.
  FakeHttpClient desktopClient;
  TTimer desktopTimer(1000, true);
  SetUpKeepAlive(desktopClient, desktopTimer, TKeepAliveGate::TimerFollowsSetting);
  EXPECT_FALSE(desktopTimer.Enabled());
  // Calling the handler directly bypasses the timer's own state, so it runs even though the timer
  // is off.
  desktopTimer.OnTimer();
  EXPECT_EQ(desktopClient.sent.size(), 1u);
}

TEST_F(KeepAliveTest, ScheduleRefusalFreesTheBufferAndSetsNoRetry) {
  SetUpKeepAlive(client, timer, TKeepAliveGate::SettingAskedEachTick);
  ZulGlobals->SetStayOnline(true);
  ZulGlobals->SetUseScheduleList(true);
  // A table of zeros refuses every hour, but it only takes effect with the schedule switched on as
  // well.
  ZulGlobals->WriteScheduleList(TScheduleList{});
  timer.OnTimer();
  EXPECT_TRUE(client.sent.empty());
  EXPECT_EQ(client.RcvdStream, nullptr);
  EXPECT_TRUE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 600000);
}

TEST_F(KeepAliveTest, TheDesktopGetsItsEditButtonsBackAfterAFetch) {
  // The window is declared before the registration that points to it, so it is destroyed after it.
  FakeMainWindow window;
  TDriverRegistration scoped(&window, nullptr, nullptr);
  SetUpKeepAlive(client, timer, TKeepAliveGate::TimerFollowsSetting);
  timer.OnTimer();
  ASSERT_EQ(client.sent.size(), 1u);
  EXPECT_EQ(window.disableEditButtons, 1);
  client.Complete("<html></html>");
  EXPECT_EQ(window.startEnableEditTimer, 1);
}

TEST_F(KeepAliveTest, EverySiteIsChosenAboutEquallyOften) {
  constexpr int kDraws = 25000;
  std::map<std::string, int> counts;
  for (int i = 0; i < kDraws; ++i) ++counts[PickPopularSite()];
  // This must come before the loop: a site that was never drawn has no entry in the map, and the
  // loop would pass over it unnoticed.
  ASSERT_EQ(counts.size(), 25u);
  // Expected 1000 each, standard deviation about 31: 20 % off is more than six of them.
  for (const auto& [site, count] : counts) {
    EXPECT_GT(count, 800) << site;
    EXPECT_LT(count, 1200) << site;
  }
}

}  // namespace
}  // namespace zul::test
