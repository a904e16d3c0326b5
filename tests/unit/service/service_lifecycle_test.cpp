#include "service/zul_service.h"

#include "engine/address_detection.h"
#include "engine/zul_globals.h"
#include "foundation/constants.h"
#include "foundation/globals.h"
#include "platform/paths.h"
#include "platform/window_identity.h"
#include "tests/unit/service/service_fixture.h"
#include "tests/unit/support/fake_http_client.h"
#include "tests/unit/support/sandbox.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zul::test {
namespace {

// The desktop program as another process would be: a listener on the window identity, served
// by a thread of its own, so the service's synchronous sends from this thread get an answer.
class FakeDesktopWindow {
 public:
  explicit FakeDesktopWindow(const std::string& caption = kMainWindowCaption) {
    MakeDirectories(RuntimeDir(), 0700);
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = RuntimeDir() + "/" + WindowSocketName(kMainWindowClass, caption);
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd_, 8);
    thread_ = std::thread([this] { Serve(); });
  }
  ~FakeDesktopWindow() {
    shutdown(fd_, SHUT_RDWR);
    thread_.join();
    close(fd_);
  }

  // (message, wParam, lParam) of every complete message received.
  std::vector<std::array<int64_t, 3>> Messages() {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
  }

 private:
  void Serve() {
    for (;;) {
      int peer = accept(fd_, nullptr, nullptr);
      if (peer < 0) return;
      char request[20];
      if (recv(peer, request, sizeof request, MSG_WAITALL) == sizeof request) {
        uint32_t message = 0;
        int64_t w = 0, l = 0;
        std::memcpy(&message, request, 4);
        std::memcpy(&w, request + 4, 8);
        std::memcpy(&l, request + 12, 8);
        {
          std::lock_guard<std::mutex> lock(mutex_);
          messages_.push_back({message, w, l});
        }
        int64_t answer = 1;
        send(peer, &answer, sizeof answer, MSG_NOSIGNAL);
      }
      close(peer);
    }
  }

  int fd_ = -1;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::array<int64_t, 3>> messages_;
};

class ServiceLifecycleTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    Service();
  }
};

TEST_F(ServiceLifecycleTest, StartNotifiesTheDesktopAndBeginsTheFirstCheck) {
  FakeDesktopWindow desktop;
  EXPECT_TRUE(service->DesktopWindowExists());
  service->ServiceStart();
  EXPECT_EQ(desktop.Messages(), (std::vector<std::array<int64_t, 3>>{{12187, 1, 1}}));
  auto& grabber = static_cast<FakeHttpClient&>(*service->Detector()->IPGrabber);
  ASSERT_EQ(grabber.sent.size(), 1u);
  EXPECT_EQ(grabber.sent[0].URL, "http://127.0.0.1:8245/ip.php");
}

TEST_F(ServiceLifecycleTest, StopFromTheStopThreadNotifiesAndSetsStopping) {
  FakeDesktopWindow desktop;
  EXPECT_FALSE(service->Stopping);
  std::thread stopThread([this] { service->ServiceStop(); });
  stopThread.join();
  EXPECT_TRUE(service->Stopping);
  EXPECT_EQ(desktop.Messages(), (std::vector<std::array<int64_t, 3>>{{12187, 1, 2}}));
}

// The window of another version of the program is not this service's desktop window.
TEST_F(ServiceLifecycleTest, WithoutDesktopWindowNothingIsSent) {
  FakeDesktopWindow other("Tovira Zul v2.1.3");
  EXPECT_FALSE(service->DesktopWindowExists());
  service->ServiceStart();
  service->ServiceStop();
  EXPECT_TRUE(service->Stopping);
  EXPECT_TRUE(other.Messages().empty());
}

TEST_F(ServiceLifecycleTest, DestructionReleasesTheEngineDriverReferences) {
  EXPECT_NE(ZulGlobals->AddressDetector, nullptr);
  service.reset();
  EXPECT_EQ(ZulGlobals->AddressDetector, nullptr);
  EXPECT_EQ(ZulGlobals->UpdateDriver, nullptr);
}

}  // namespace
}  // namespace zul::test
