/*
 * Drives the service's address detection and keep-alive through fake HTTP clients, so replies
 * arrive only when a test completes them. Settings are written first, then Service() builds the
 * object that reads them, and Grabber() reaches the detector's client. A reply sets the current
 * address, and a changed one switches on the update timer.
 */
#include "service/zul_service.h"

#include "engine/address_detection.h"
#include "engine/zul_globals.h"
#include "foundation/constants.h"
#include "foundation/globals.h"
#include "tests/unit/service/service_fixture.h"
#include "tests/unit/support/fake_http_client.h"
#include "tests/unit/support/sandbox.h"

#include <memory>
#include <string>

namespace zul::test {
namespace {

class ServiceAddressTest : public ServiceTest {
 protected:
  FakeHttpClient& Grabber() {
    // Uses the service pointer directly, so Service() must have run before; the cast holds because
    // the fixture's factory makes FakeHttpClient objects.
    return static_cast<FakeHttpClient&>(*service->Detector()->IPGrabber);
  }
};

TEST_F(ServiceAddressTest, CreationSetsUpTheDetectorAndTheKeepAlive) {
  ZulGlobals->SetExternalUpdate("900000");
  TToviraZulService& s = Service();
  TAddressDetector* d = s.Detector();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(ZulGlobals->AddressDetector, d);
  EXPECT_EQ(d->IPGrabber->Agent, "Zul Service v2.1.4");
  EXPECT_FALSE(d->IPGrabber->NoCache);
  EXPECT_TRUE(d->RetryGrabberTimer->Enabled());
  EXPECT_EQ(d->ExternalIPWatcher->Interval(), 900000);
  EXPECT_FALSE(d->ExternalIPWatcher->Enabled());
  EXPECT_EQ(s.StayOnlineClient->Agent, "Mozilla/3.0 (compatible)");
  EXPECT_TRUE(s.StayOnlineTimer->Enabled());
  EXPECT_EQ(s.StayOnlineTimer->Interval(), 600000);
}

TEST_F(ServiceAddressTest, RetiredVersionKeepsTheBuiltInInterval) {
  ZulGlobals->SetExternalUpdate("900000");
  // With the marker set, the stored 900000 is passed over and the interval is 300000. Both values
  // must be in place before the first Service() call below.
  Globals->Registry.WriteBool(kRetirementMarker, true);
  EXPECT_EQ(Service().Detector()->ExternalIPWatcher->Interval(), 300000);
}

TEST_F(ServiceAddressTest, NewAddressTurnsOnTheUpdateTimerAndTheSameOneDoesNot) {
  TToviraZulService& s = Service();
  ASSERT_NE(s.UpdateAllTimer, nullptr);
  s.CheckRemoteAddress();
  EXPECT_NE(LogText().find("] Checking Remote IP Address.\r\n"), std::string::npos);
  Grabber().Complete("127.0.0.1");
  EXPECT_EQ(ZulGlobals->CurrentAddress, "127.0.0.1");
  EXPECT_TRUE(s.Internal);
  EXPECT_TRUE(s.UpdateAllTimer->Enabled());

  // The first reply left the timer on, so it is switched off by hand; otherwise the repeated
  // address could not be seen to leave it alone.
  s.UpdateAllTimer->SetEnabled(false);
  s.CheckRemoteAddress();
  Grabber().Complete("127.0.0.1");
  EXPECT_FALSE(s.UpdateAllTimer->Enabled());

  s.SetAddressMode(false);
  EXPECT_FALSE(s.Internal);
  EXPECT_TRUE(s.Detector()->ExternalIPWatcher->Enabled());
}

TEST_F(ServiceAddressTest, LoopbackAdapterIsRefusedWithoutSendingAndRetriedLater) {
  ASSERT_EQ(SandboxAdapters().Table[0].Address, "127.0.0.1");
  ZulGlobals->SetConAdapter(0);
  TToviraZulService& s = Service();
  s.CheckRemoteAddress();
  EXPECT_TRUE(Grabber().sent.empty());
  EXPECT_NE(LogText().find(
                "] 連線至伺服器並檢查 IP 位址時發生錯誤.  將會重試於              60 秒.     \r\n"),
            std::string::npos);
  EXPECT_TRUE(s.Detector()->RetryGrabberTimer->Enabled());
}

TEST_F(ServiceAddressTest, KeepAliveAsksTheSettingAtEveryTick) {
  TToviraZulService& s = Service();
  auto& client = static_cast<FakeHttpClient&>(*s.StayOnlineClient);
  // Calling the handler directly stands for a tick, without waiting 600000 ms. The same service
  // sees the setting change between two ticks.
  s.StayOnlineTimer->OnTimer();
  EXPECT_TRUE(client.sent.empty());
  ZulGlobals->SetStayOnline(true);
  s.StayOnlineTimer->OnTimer();
  EXPECT_EQ(client.sent.size(), 1u);
}

}  // namespace
}  // namespace zul::test
