/*
 * Checks ZulGlobals->PrepareRequest, which takes a client with its URL and buffer in place and
 * either starts it or ends the request through OnRequestDone with an error code. The fixture's
 * handler collects those codes, and the fake client lists each request that was started, so a test
 * can tell a refusal, a start and a call that did nothing apart. The registry object is shared
 * with the settings code, so several tests also check that it is back on the settings key
 * afterwards.
 */
#include "engine/driver_registration.h"
#include "engine/zul_globals.h"
#include "foundation/globals.h"
#include "platform/clock.h"
#include "tests/unit/support/fake_http_client.h"
#include "tests/unit/support/fake_main_window.h"
#include "tests/unit/support/sandbox.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace zul::test {
namespace {

constexpr const char* kInternetSettings =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// Records where the settings object stood, and which dial-up values existed, when the request
// was started.
class StartWatchingClient : public FakeHttpClient {
 public:
  // The registry is sampled inside the call because PrepareRequest has moved it back by the time
  // it returns, which leaves a test no later chance to see the state during the start.
  void GetASync() override {
    FakeHttpClient::GetASync();
    rootAtStart = Globals->Registry.GetRootKey();
    namesAtStart = Globals->Registry.GetValueNames();
  }
  RootKey rootAtStart = RootKey::HKEY_LOCAL_MACHINE;
  std::vector<std::string> namesAtStart;
};

class PrepareRequestTest : public GlobalsTest {
 protected:
  void SetUp() override {
    GlobalsTest::SetUp();
    Engine();
    client.URL = "http://127.0.0.1:8245/ip.php";
    client.RcvdStream = std::make_unique<std::string>();
    client.OnRequestDone = [this](THttpClient*, THttpRequest, uint16_t error) {
      errors.push_back(error);
    };
  }

  // Runs body with the settings object on the user root's dial-up key, then puts it back.
  template <typename Body>
  void OnInternetSettings(Body body) {
    // The root goes first because the path given to OpenKey is relative to it.
    Globals->Registry.SetRootKey(RootKey::HKEY_CURRENT_USER);
    ASSERT_TRUE(Globals->Registry.OpenKey(kInternetSettings, true));
    body(Globals->Registry);
    Globals->RestoreSettingsKey();
  }

  // A root and an open key do not tell which key is open, so a value known to stand on the
  // settings key is looked up too.
  void ExpectOnSettingsKey() {
    EXPECT_EQ(Globals->Registry.GetRootKey(), RootKey::HKEY_LOCAL_MACHINE);
    EXPECT_TRUE(Globals->Registry.HasCurrentKey());
    EXPECT_TRUE(Globals->Registry.ValueExists("UpdateServer")) << "back on the settings key";
  }

  // The adapter setting is a position in this list, so tests look an address up instead of
  // assuming its place. The result is -1 if the address is absent.
  int IndexOf(const std::string& address) {
    const auto& list = ZulGlobals->LocalAddresses(false);
    const auto at = std::find(list.begin(), list.end(), address);
    return at == list.end() ? -1 : static_cast<int>(at - list.begin());
  }

  StartWatchingClient client;
  std::vector<uint16_t> errors;
  FakeMainWindow window;
};

TEST_F(PrepareRequestTest, SendsWithProxyBindingAndButtonsLocked) {
  TDriverRegistration scoped(&window, nullptr, nullptr);
  Globals->SetProxyAddress("127.0.0.1");
  Globals->SetProxyPort("3128");
  Globals->SetProxyUsername("proxy user");
  Globals->SetProxyPassword("proxy pass");
  // A leftover binding has to be overwritten: with no adapter chosen the request must go out with
  // 0.0.0.0.
  client.LocalAddr = "stale";

  ZulGlobals->PrepareRequest(&client, true);

  ASSERT_EQ(client.sent.size(), 1u);
  const auto& sent = client.sent[0];
  EXPECT_EQ(sent.URL, "http://127.0.0.1:8245/ip.php");
  EXPECT_EQ(sent.LocalAddr, "0.0.0.0");
  EXPECT_EQ(sent.Proxy, "127.0.0.1");
  EXPECT_EQ(sent.ProxyPort, "3128");
  EXPECT_EQ(sent.ProxyUsername, "proxy user");
  EXPECT_EQ(sent.ProxyPassword, "proxy pass");
  EXPECT_EQ(window.disableEditButtons, 1);
  EXPECT_TRUE(errors.empty()) << "the completion comes from the client, later";
  ExpectOnSettingsKey();
}

TEST_F(PrepareRequestTest, BusyClientIsLeftAlone) {
  TDriverRegistration scoped(&window, nullptr, nullptr);
  ZulGlobals->SetUseScheduleList(true);
  ZulGlobals->WriteScheduleList(TScheduleList{});  // every hour refused
  // Starting the client directly makes it busy. Its record is then cleared, so anything found in
  // it later was sent by PrepareRequest.
  client.GetASync();
  client.sent.clear();
  Globals->SetProxyAddress("127.0.0.1");

  ZulGlobals->PrepareRequest(&client, true);

  EXPECT_TRUE(client.sent.empty());
  // The schedule would refuse this hour, yet no code arrives: the busy check comes before the
  // schedule check.
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(client.Proxy, "");
  EXPECT_EQ(window.disableEditButtons, 0);
}

TEST_F(PrepareRequestTest, ScheduleRefusalEndsBeforeAnythingIsSetUp) {
  TDriverRegistration scoped(&window, nullptr, nullptr);
  ZulGlobals->SetUseScheduleList(true);
  ZulGlobals->WriteScheduleList(TScheduleList{});
  Globals->SetProxyAddress("127.0.0.1");

  ZulGlobals->PrepareRequest(&client, true);

  // The code is already there when PrepareRequest returns, so a refusal calls the handler from
  // within the call. The empty proxy and the unlocked buttons show that the schedule is asked
  // before the client or the window is touched.
  EXPECT_EQ(errors, std::vector<uint16_t>{ERR_SCHEDULE_REFUSED});
  EXPECT_TRUE(client.sent.empty());
  EXPECT_EQ(client.Proxy, "");
  EXPECT_EQ(window.disableEditButtons, 0);

  // Not subject to the schedule: sent all the same.
  ZulGlobals->PrepareRequest(&client, false);
  EXPECT_EQ(client.sent.size(), 1u);
}

TEST_F(PrepareRequestTest, UnusableAdapterIsRefusedAtOnceAndAnOwnAddressIsBound) {
  const auto addresses = ZulGlobals->LocalAddresses(false);
  ASSERT_EQ(addresses.size(), SandboxAdapters().Table.size());
  // The loop index is both the position in the list and the adapter setting, so each address of
  // the sandbox is tried in turn.
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    errors.clear();
    client.sent.clear();
    ZulGlobals->SetConAdapter(static_cast<int32_t>(i));
    ZulGlobals->PrepareRequest(&client, false);
    if (addresses[i] == "127.0.0.1" || addresses[i] == "0.0.0.0") {
      EXPECT_EQ(errors, std::vector<uint16_t>{ERR_ADAPTER_UNUSABLE}) << addresses[i];
      EXPECT_TRUE(client.sent.empty());
    } else {
      ASSERT_EQ(client.sent.size(), 1u) << addresses[i];
      EXPECT_EQ(client.sent[0].LocalAddr, addresses[i]);
      // A client still in flight would be left alone in the next round. The refused branch needs
      // no abort because nothing was started there.
      client.Abort();
    }
  }
}

// In the second row the port becomes 80 while the 8245 in the query stays, so a replacement of
// every match would fail. A URL without that port passes through unchanged.
TEST_F(PrepareRequestTest, AlternativePortReplacesTheFirst8245Only) {
  const std::pair<std::string, std::string> cases[] = {
      {"http://127.0.0.1:8245/ip.php", "http://127.0.0.1:80/ip.php"},
      {"http://127.0.0.1:8245/zulupdate.php?request=8245",
       "http://127.0.0.1:80/zulupdate.php?request=8245"},
      {"http://www.example.org/", "http://www.example.org/"},
      {"https://127.0.0.1:8245/ip.php", "https://127.0.0.1:80/ip.php"},
  };
  Globals->SetAltPort(true);
  for (const auto& [url, expected] : cases) {
    client.URL = url;
    ZulGlobals->PrepareRequest(&client, false);
    client.Abort();
    EXPECT_EQ(client.sent.back().URL, expected);
  }
  // With the setting off the first row goes out as it was given, which ties the replacement to
  // AltPort.
  Globals->SetAltPort(false);
  client.URL = cases[0].first;
  ZulGlobals->PrepareRequest(&client, false);
  EXPECT_EQ(client.sent.back().URL, cases[0].first);
}

// EnableAutodial is renamed to OldEnableAutodial for the duration of the start and renamed back
// afterwards, with its value of 1 intact. The check on the whole name list also rules out both
// names existing side by side.
TEST_F(PrepareRequestTest, DialUpValueIsHiddenWhileTheRequestStarts) {
  OnInternetSettings([](TRegistry& key) { key.WriteInteger("EnableAutodial", 1); });

  ZulGlobals->PrepareRequest(&client, false);

  ASSERT_EQ(client.sent.size(), 1u);
  EXPECT_EQ(client.rootAtStart, RootKey::HKEY_CURRENT_USER);
  EXPECT_EQ(client.namesAtStart, std::vector<std::string>{"OldEnableAutodial"});
  ExpectOnSettingsKey();
  OnInternetSettings([](TRegistry& key) {
    EXPECT_EQ(key.GetValueNames(), std::vector<std::string>{"EnableAutodial"});
    EXPECT_EQ(key.ReadInteger("EnableAutodial"), 1);
  });
}

// Only the hidden name exists at first, and after one request only the normal name does, so a
// value left hidden is recovered by the next start.
TEST_F(PrepareRequestTest, LeftoverHiddenValueIsPutBackAndNothingIsCreated) {
  OnInternetSettings([](TRegistry& key) { key.WriteInteger("OldEnableAutodial", 1); });
  ZulGlobals->PrepareRequest(&client, false);
  OnInternetSettings([](TRegistry& key) {
    EXPECT_EQ(key.GetValueNames(), std::vector<std::string>{"EnableAutodial"});
  });

  // Allowed to dial: the value stays where it is during the start.
  client.Abort();
  ZulGlobals->SetAllowAutodial(true);
  ZulGlobals->PrepareRequest(&client, false);
  // With dialling allowed the registry object is still on the settings root when the request
  // starts.
  EXPECT_EQ(client.rootAtStart, RootKey::HKEY_LOCAL_MACHINE);
}

TEST_F(PrepareRequestTest, MissingDialUpKeyIsNotCreated) {
  ZulGlobals->PrepareRequest(&client, false);
  EXPECT_EQ(client.sent.size(), 1u);
  ExpectOnSettingsKey();
  // The check above left the object on the machine root, where looking for this path would say
  // nothing about the user's key.
  Globals->Registry.SetRootKey(RootKey::HKEY_CURRENT_USER);
  EXPECT_FALSE(Globals->Registry.KeyExists(kInternetSettings));
  Globals->RestoreSettingsKey();
}

TEST_F(PrepareRequestTest, HandlerMayFreeTheClientOnARefusal) {
  auto owned = std::make_unique<FakeHttpClient>();
  owned->RcvdStream = std::make_unique<std::string>();
  // The handler destroys the client while PrepareRequest is still running, so PrepareRequest must
  // not touch the client once it has raised a refusal.
  owned->OnRequestDone = [&owned](THttpClient*, THttpRequest, uint16_t) { owned.reset(); };
  // The loopback address is refused at once, which makes the handler run inside the call below.
  ZulGlobals->SetConAdapter(IndexOf("127.0.0.1"));
  ZulGlobals->PrepareRequest(owned.get(), false);
  EXPECT_EQ(owned, nullptr);
}

}  // namespace
}  // namespace zul::test
