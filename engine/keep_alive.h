#pragma once

#include "platform/http_client.h"
#include "platform/timer.h"

#include <array>
#include <string>

namespace zul {

// Home pages of widely used public sites; the keep-alive fetches one of them at random.
extern const std::array<const char*, 25> PopularSites;

// How a driver honours StayOnline: the desktop turns its timer on and off with the setting, the
// service leaves its timer running and asks the setting at every tick.
enum class TKeepAliveGate { TimerFollowsSetting, SettingAskedEachTick };

// The keep-alive of one driver, which owns the client and the timer (StayOnlineClient and
// StayOnlineTimer); this sets them up and installs the handlers, which refer to the client, so
// the timer must not outlive the client. The fetched page is thrown away; nothing is logged and
// nothing is retried: the next attempt is the next tick. Main thread only.
void SetUpKeepAlive(THttpClient& client, TTimer& timer, TKeepAliveGate gate);

void StayOnlineTimerTimer(THttpClient& client, TKeepAliveGate gate);
void StayOnlineClientRequestDone(THttpClient& client);

// One entry of PopularSites, each equally likely, from a generator seeded once per process.
std::string PickPopularSite();

inline constexpr int kStayOnlineIntervalMs = 600000;

}  // namespace zul
