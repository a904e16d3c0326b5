#include "desktop/zul_controller.h"

#include "desktop/host_list_texts.h"
#include "engine/status_images.h"
#include "engine/update_request.h"
#include "engine/zul_globals.h"
#include "foundation/globals.h"
#include "platform/event_wait.h"
#include "platform/log_markup.h"

namespace zul {
namespace {

std::string BannedMessage(const std::string& termsPage) {
  namespace t = host_list_texts;
  return t::kBannedStart + EscapeLogText(termsPage) + t::kBannedMiddle +
         EscapeLogText(Globals->SupportEmail()) + t::kBannedEnd;
}

std::string RetryMessage(int32_t delayMs) {
  return host_list_texts::kRetryStart + std::to_string(delayMs / 1000) + host_list_texts::kRetryEnd;
}

}  // namespace

// --- the request

void TZulController::RequestHostList() {
  RetryHostLookupTimer->Tag = HostLookup->Tag;
  RetryHostLookupTimer->SetEnabled(false);
  while (HostLookup->IsBusy()) {
    WaitForEvents([this] { return !HostLookup->IsBusy() || terminating_; });
    if (terminating_) return;
  }
  ZulGlobals->LogEvent(host_list_texts::kRequesting);
  // The user name goes out as stored; only the password is escaped.
  TSecret url(Globals->UpdateServer() + "/list-hosts.php?email=" + Globals->Username() + "&pass=");
  url.Append(EscapedPassword().Text());
  HostLookup->URL = Globals->ScrambleRequest(url.Text());
  HostLookup->RcvdStream = std::make_unique<std::string>();
  // A refusal runs HostLookupRequestDone before this returns.
  ZulGlobals->PrepareRequest(HostLookup.get(), HostLookup->Tag == 1);
  HostLookup->Tag = 1;
}

void TZulController::RefreshHostList1Click() {
  HostLookup->Tag = 0;
  RequestHostList();
}

void TZulController::RetryHostLookupTimerTimer() {
  HostLookup->Tag = RetryHostLookupTimer->Tag;
  RetryHostLookupTimer->Tag = 1;
  RequestHostList();
}

// --- the reply

void TZulController::HostLookupRequestDone(THttpClient*, THttpRequest, uint16_t error) {
  // Detached first: whatever the reactions start, this client already counts as free.
  const std::unique_ptr<std::string> body = std::move(HostLookup->RcvdStream);
  bool failed = error != 0;
  if (!failed) {
    ZulGlobals->ResetRetryDelay();
    const std::string text = body ? *body : std::string();
    const int code = Globals->ParseReplyCode(text);
    if (code != -1) {
      AccountFailure(code);
    } else if (!text.empty() && text.back() == '|') {
      HostListAccepted(text);
    } else {
      failed = true;
    }
  }
  if (failed) HostLookupFailed(error);
  StartEnableEditTimer();
}

void TZulController::HostListAccepted(const std::string& text) {
  LoadHosts(text);
  ZulGlobals->LogEvent(host_list_texts::kAccepted);
  ApplyChecked();
  // Turns the watcher of the current mode on again after an account error had stopped it.
  detector_->SetAddressMode(detector_->Internal);
  TriggerUpdateAll();
}

// Codes other than these change nothing and arm no retry.
void TZulController::AccountFailure(int code) {
  std::string message;
  int image = kImageNone;
  if (code == 3 || code == 4) {
    message = host_list_texts::kBadLogin;
    image = kImageBadLogin;
  } else if (code == 6) {
    message = BannedMessage(TermsPageURL());
    image = kImageBanned;
  } else if (code == 13) {
    message = host_list_texts::kNoHosts;
    image = kImageNoHosts;
  } else {
    return;
  }
  LoadHosts(std::string());
  ZulGlobals->LogEvent(message);
  ResetHostList();
  SetItemStatus(THostListModel::kAllRows, image);
  StopAccountWork();
}

void TZulController::HostLookupFailed(uint16_t error) {
  if (rows_.OnlyHeaders()) {
    LoadHosts(ReadHosts());
    ApplyChecked();
  }
  int32_t interval = 0;
  if (error == ERR_SCHEDULE_REFUSED) {
    interval = ZulGlobals->DelayToNextHour();
    SetTickedRowsStatus(kImageScheduleHeld);
  } else {
    interval = ZulGlobals->NextRetryDelay();
    ZulGlobals->LogEvent(RetryMessage(interval));
  }
  RetryHostLookupTimer->SetInterval(interval);
  RetryHostLookupTimer->SetEnabled(true);
}

// Nothing of the update work runs by itself after this until the account changes or a link
// is followed.
void TZulController::StopAccountWork() {
  detector_->IPWatcher->SetEnabled(false);
  detector_->ExternalIPWatcher->SetEnabled(false);
  RetryUpdateTimer->SetEnabled(false);
  detector_->RetryGrabberTimer->SetEnabled(false);
  RetryHostLookupTimer->SetEnabled(false);
}

}  // namespace zul
