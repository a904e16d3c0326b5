#include "engine/update_item.h"

#include "engine/main_window.h"
#include "engine/status_images.h"
#include "engine/update_request.h"
#include "engine/update_texts.h"
#include "engine/zul_globals.h"
#include "foundation/constants.h"
#include "foundation/globals.h"
#include "foundation/reply_codes.h"
#include "platform/log_markup.h"

namespace zul {
namespace {

constexpr std::size_t kSingleReplyBytes = 255;

struct TReplyOutcome {
  int Image;
  std::string Text;  // follows the name
};

std::string WholeSeconds(int32_t ms) {
  return std::to_string(ms / 1000);
}

TReplyOutcome OutcomeOf(int code) {
  namespace t = update_texts;
  switch (code) {
    case -1:
      return {2, t::kNoCode + WholeSeconds(ZulGlobals->RetryDelay) + t::kNoCodeEnd};
    case 0:
      return {4, t::kCurrent};
    case 1:
      return {3, t::kUpdated};
    case 2:
      return {7, t::kNoSuchHost};
    case 3:
    case 4:
      return {14, t::kBadLogin};
    case 5:
      return {12, t::kTooManyUpdates};
    case 6:
      return {10, t::kBanned};
    case 7:
      return {7, t::kInvalidAddress};
    case 8:
      return {10, t::kHostUnusable};
    case 9:
      return {6, t::kWebRedirect};
    case 10:
      return {7, t::kNoSuchGroup};
    case 11:
      return {3, t::kGroupUpdated};
    case 12:
      return {4, t::kGroupCurrent};
    default:
      return {kImageNone, t::kUnsupported};
  }
}

}  // namespace

TUpdateItem::TUpdateItem(const std::string& name, bool isGroup, QObject* parent)
    : QObject(parent), IsGroup(isGroup), Name(name) {}

TUpdateItem::~TUpdateItem() {
  ReleaseClient();
}

void TUpdateItem::ReleaseClient() {
  if (!Client) return;
  Client->Abort();
  Client.reset();
}

void TUpdateItem::ShowReplyResult(int code) {
  if (code == kReplyRetired) return;
  const TReplyOutcome outcome = OutcomeOf(code);
  const std::string prefix =
      outcome.Image == kImageNone ? "" : "<img index=" + std::to_string(outcome.Image) + "> ";
  ZulGlobals->LogEvent(prefix + EscapeLogText(Name) + outcome.Text);
  if (MainWindow) MainWindow->SetItemStatus(this, outcome.Image);
}

void TUpdateItem::UpdateSingle() {
  if (Client) return;
  Client = CreateHttpClient();
  Client->Agent = kClientAgent;
  Client->NoCache = true;
  Client->OnRequestDone = [this](THttpClient* sender, THttpRequest kind, uint16_t error) {
    SingleRequestDone(sender, kind, error);
  };
  if (MainWindow) MainWindow->SetItemStatus(this, kImageUnderWay);
  ZulGlobals->LogEvent((IsGroup ? update_texts::kUpdatingGroup : update_texts::kUpdatingHost) +
                       EscapeLogText(Name));
  const std::string url = UpdateRequestStart() + UpdateRequestField(*this) + ReportedAddressField();
  Client->RcvdStream = std::make_unique<std::string>();
  Client->URL = Globals->ScrambleRequest(url);
  // An unusable adapter is reported from inside this call, and its handler may free Client.
  ZulGlobals->PrepareRequest(Client.get(), false);
}

void TUpdateItem::SingleRequestDone(THttpClient* client, THttpRequest, uint16_t error) {
  bool failed = error != 0;
  if (!failed) {
    ZulGlobals->ResetRetryDelay();
    const std::string text =
        client->RcvdStream ? client->RcvdStream->substr(0, kSingleReplyBytes) : std::string();
    const int code = Globals->ParseReplyCode(text);
    if (code == -1) {
      ZulGlobals->NextRetryDelay();  // the delay the line names is the one the retry uses
      failed = true;
    }
    ShowReplyResult(code);
    if (code == kReplyRetired) {
      ZulGlobals->RetireVersion(client);
      return;
    }
  }
  if (failed && MainWindow) {
    int32_t interval = 0;
    if (error == ERR_SCHEDULE_REFUSED) {
      interval = ZulGlobals->DelayToNextHour();
      MainWindow->SetItemStatus(this, kImageScheduleHeld);
    } else {
      interval = error == 0 ? ZulGlobals->RetryDelay : ZulGlobals->NextRetryDelay();
      MainWindow->SetItemStatus(this, kImageRetryPending);
      ZulGlobals->LogEvent(EscapeLogText(Name) + update_texts::kSingleFailed +
                           WholeSeconds(interval) + update_texts::kSecondsEnd);
    }
    MainWindow->SetRetryUpdateTimer(interval, true);
  }
  client->RcvdStream.reset();
  if (MainWindow) {
    MainWindow->StartEnableEditTimer();
    MainWindow->ItemDone(this);  // may release the client that is calling us
  }
}

}  // namespace zul
