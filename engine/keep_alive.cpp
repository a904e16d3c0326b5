#include "engine/keep_alive.h"

#include "engine/address_texts.h"
#include "engine/main_window.h"
#include "engine/zul_globals.h"

#include <memory>
#include <random>

namespace zul {

const std::array<const char*, 25> PopularSites = {
    "http://www.google.com/",    "http://www.youtube.com/",   "http://www.facebook.com/",
    "http://www.wikipedia.org/", "http://www.amazon.com/",    "http://www.yahoo.com/",
    "http://www.bing.com/",      "http://www.reddit.com/",    "http://www.instagram.com/",
    "http://www.linkedin.com/",  "http://www.microsoft.com/", "http://www.apple.com/",
    "http://www.netflix.com/",   "http://www.ebay.com/",      "http://www.twitch.tv/",
    "http://www.github.com/",    "http://www.paypal.com/",    "http://www.imdb.com/",
    "http://www.cnn.com/",       "http://www.bbc.co.uk/",     "http://www.nytimes.com/",
    "http://www.espn.com/",      "http://www.weather.com/",   "http://www.adobe.com/",
    "http://www.wordpress.org/",
};

// A generator of our own, seeded once from the system's entropy on first use, so the choice
// does not depend on who else in the process draws from std::rand.
std::string PickPopularSite() {
  static std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, PopularSites.size() - 1);
  return PopularSites[pick(generator)];
}

void SetUpKeepAlive(THttpClient& client, TTimer& timer, TKeepAliveGate gate) {
  client.Agent = address_texts::kKeepAliveAgent;
  client.NoCache = true;
  client.Accept = kDefaultAccept;
  client.LocalAddr = "0.0.0.0";
  client.OnRequestDone = [](THttpClient* sender, THttpRequest, uint16_t) {
    StayOnlineClientRequestDone(*sender);
  };
  timer.SetInterval(kStayOnlineIntervalMs);
  timer.OnTimer = [&client, gate] { StayOnlineTimerTimer(client, gate); };
  timer.SetEnabled(gate == TKeepAliveGate::SettingAskedEachTick);
}

void StayOnlineTimerTimer(THttpClient& client, TKeepAliveGate gate) {
  if (gate == TKeepAliveGate::SettingAskedEachTick && !ZulGlobals->StayOnline()) return;
  if (client.IsBusy()) return;
  client.URL = PickPopularSite();
  client.RcvdStream = std::make_unique<std::string>();
  ZulGlobals->PrepareRequest(&client, true);
}

// The fetch locked the window's edit buttons like every request; without this the account and
// options buttons would stay off until some other request of the window ends.
void StayOnlineClientRequestDone(THttpClient& client) {
  client.RcvdStream.reset();
  if (MainWindow) MainWindow->StartEnableEditTimer();
}

}  // namespace zul
