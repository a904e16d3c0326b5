#include "engine/zul_globals.h"

#include "engine/main_window.h"
#include "foundation/globals.h"

namespace zul {

namespace {

constexpr const char* kInternetSettingsKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr const char* kAutodialValue = "EnableAutodial";
constexpr const char* kHiddenAutodialValue = "OldEnableAutodial";
constexpr const char* kAnyLocalAddress = "0.0.0.0";
constexpr const char* kLoopbackAddress = "127.0.0.1";

// The update server's port, and the one used instead when AltPort is set.
constexpr const char* kServerPort = "8245";
constexpr const char* kAlternativePort = "80";

void ReplaceServerPort(std::string& url) {
  const auto at = url.find(kServerPort);
  if (at != std::string::npos)
    url.replace(at, std::char_traits<char>::length(kServerPort), kAlternativePort);
}

// Starts the request with the dial-up value hidden, so that no connection is dialled for its
// name lookup. A leftover hidden value (the process ended between the two renames) is put back
// after this start. When the key cannot be opened, the request starts all the same.
void StartWithoutAutodial(THttpClient* client) {
  TRegistry& registry = Globals->Registry;
  registry.SetRootKey(RootKey::HKEY_CURRENT_USER);
  const bool opened = registry.OpenKey(kInternetSettingsKey, false);
  if (opened) registry.RenameValue(kAutodialValue, kHiddenAutodialValue);
  client->GetASync();
  if (opened) registry.RenameValue(kHiddenAutodialValue, kAutodialValue);
  Globals->RestoreSettingsKey();
}

}  // namespace

// The refusals (schedule, unusable adapter) run the client's handler before this returns; the
// handler may have freed the receive stream or the client, so nothing here touches the client
// after raising them.
void TZulGlobals::PrepareRequest(THttpClient* client, bool scheduleFlag) {
  if (!client->IsIdle()) return;
  if (!ScheduleAllowsRequest(client, scheduleFlag)) return;

  // The list is read anew here; an adapter that went away since the check means no binding.
  const std::string bound = LocalAddressAt(ConAdapter());
  if (bound == kAnyLocalAddress || bound == kLoopbackAddress) {
    client->RaiseRequestDone(ERR_ADAPTER_UNUSABLE);
    return;
  }
  client->LocalAddr = bound.empty() ? kAnyLocalAddress : bound;

  if (MainWindow) MainWindow->DisableEditButtons();

  client->Proxy = Globals->ProxyAddress();
  client->ProxyPort = Globals->ProxyPort();
  client->ProxyUsername = Globals->ProxyUsername();
  client->ProxyPassword = Globals->ProxyPassword().Text();

  if (Globals->AltPort()) ReplaceServerPort(client->URL);

  if (AllowAutodial()) {
    client->GetASync();
  } else {
    StartWithoutAutodial(client);
  }
}

}  // namespace zul
