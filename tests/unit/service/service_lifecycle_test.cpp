/*
 * Checks what the service does to the desktop window and to its own engine state when it starts,
 * stops and is destroyed. SetUp builds the service before a test opens its fake window socket, so
 * the window is looked up after creation. Start and stop reach the window as message 12187 with a
 * last value of 1 or 2, while the first address check goes to the fake grabber.
 */
#include "service/zul_service.h"

#include "engine/address_detection.h"
#include "engine/zul_globals.h"
#include "foundation/constants.h"
#include "foundation/globals.h"
#include "platform/paths.h"
#include "platform/window_identity.h"
#include "tests/unit/service/service_fixture.h"
#include "tests/unit/support/fake_http_client.h"
#include "tests/unit/support/fake_window_socket.h"
#include "tests/unit/support/sandbox.h"

#include <QElapsedTimer>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace zul::test {
namespace {

std::string DesktopSocket() {
  // The socket is bound inside this folder, which therefore has to exist, with access for its
  // owner alone, before a fake window is made.
  MakeDirectories(RuntimeDir(), 0700);
  return RuntimeDir() + "/" + WindowSocketName(kMainWindowClass, kMainWindowCaption);
}

// The notices the desktop window got, once it has got count of them or after a few seconds.
std::vector<FakeWindowSocket::Message> NoticesOnceThere(FakeWindowSocket& desktop, size_t count) {
  QElapsedTimer clock;
  clock.start();
  // ServiceStart may return before its notice has arrived, hence the polling. The limit of 5000 ms
  // turns a lost notice into a failed comparison instead of an endless loop.
  while (desktop.Messages().size() < count && clock.elapsed() < 5000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return desktop.Messages();
}

class ServiceLifecycleTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    Service();
  }
};

TEST_F(ServiceLifecycleTest, StartNotifiesTheDesktopAndBeginsTheFirstCheck) {
  FakeWindowSocket desktop(DesktopSocket());
  EXPECT_TRUE(service->DesktopWindowExists());
  service->ServiceStart();
  auto& grabber = static_cast<FakeHttpClient&>(*service->Detector()->IPGrabber);
  ASSERT_EQ(grabber.sent.size(), 1u);
  EXPECT_EQ(grabber.sent[0].URL, "http://127.0.0.1:8245/ip.php");
  EXPECT_EQ(NoticesOnceThere(desktop, 1), (std::vector<FakeWindowSocket::Message>{{12187, 1, 1}}));
}

TEST_F(ServiceLifecycleTest, StopFromTheStopThreadNotifiesAfterTheStartNoticeAndSetsStopping) {
  FakeWindowSocket desktop(DesktopSocket());
  service->ServiceStart();
  EXPECT_FALSE(service->Stopping);
  std::thread stopThread([this] { service->ServiceStop(); });
  stopThread.join();
  EXPECT_TRUE(service->Stopping);
  // Read at once, without polling: by the time ServiceStop returns, both notices must have been
  // delivered, the start notice first.
  EXPECT_EQ(desktop.Messages(),
            (std::vector<FakeWindowSocket::Message>{{12187, 1, 1}, {12187, 1, 2}}));
}

TEST_F(ServiceLifecycleTest, WindowThatNeverAnswersHoldsUpNeitherStartNorFirstCheck) {
  SetWindowSendLimit(std::chrono::milliseconds(1500));
  FakeWindowSocket hung(DesktopSocket(), nullptr);
  QElapsedTimer clock;
  clock.start();
  service->ServiceStart();
  // The send limit is 1500 ms, so a start that waited for the silent window would overrun these
  // 500 ms.
  EXPECT_LT(clock.elapsed(), 500);
  EXPECT_EQ(static_cast<FakeHttpClient&>(*service->Detector()->IPGrabber).sent.size(), 1u);
}

// The window of another version of the program is not this service's desktop window.
TEST_F(ServiceLifecycleTest, WithoutDesktopWindowNothingIsSent) {
  MakeDirectories(RuntimeDir(), 0700);
  FakeWindowSocket other(RuntimeDir() + "/" + WindowSocketName(kMainWindowClass, "Tovira Zul v2.1.3"));
  EXPECT_FALSE(service->DesktopWindowExists());
  service->ServiceStart();
  service->ServiceStop();
  EXPECT_TRUE(service->Stopping);
  EXPECT_TRUE(other.Messages().empty());
}

TEST_F(ServiceLifecycleTest, DestructionReleasesTheEngineDriverReferences) {
  EXPECT_NE(ZulGlobals->AddressDetector, nullptr);
  // Resets the fixture's own pointer early; the reset in TearDown then finds it empty and does
  // nothing.
  service.reset();
  EXPECT_EQ(ZulGlobals->AddressDetector, nullptr);
  EXPECT_EQ(ZulGlobals->UpdateDriver, nullptr);
}

}  // namespace
}  // namespace zul::test
