/*
 * Updates one host or group over an HTTP client of its own and turns reply codes into a log line
 * and a row image. UpdateSingle builds the request and hands it to PrepareRequest; the completion,
 * or a refusal raised inside that call, arrives in SingleRequestDone. That handler logs the
 * outcome, arms a retry through the driver when one is due and, unless the version was retired,
 * reports the item as done last. The retry delay lives in ZulGlobals, not in the item.
 */
#include "engine/update_item.h"

#include "engine/main_window.h"
#include "engine/status_images.h"
#include "engine/update_driver.h"
#include "engine/update_request.h"
#include "engine/update_texts.h"
#include "engine/zul_globals.h"
#include "foundation/constants.h"
#include "foundation/globals.h"
#include "foundation/reply_codes.h"
#include "platform/log_markup.h"

namespace zul {
namespace {

// A longer reply is cut to this many bytes before its code is read.
constexpr std::size_t kSingleReplyBytes = 255;

struct TReplyOutcome {
  int Image;
  std::string Text;  // follows the name
};

// The division drops the remainder, so 90500 ms reads as "90".
std::string WholeSeconds(int32_t ms) {
  return std::to_string(ms / 1000);
}

struct TReplyRow {
  int Code;
  int Image;
  const char* Text;
};

constexpr TReplyRow kReplyRows[] = {
    {0, kImageAlreadyCurrent, update_texts::kCurrent},
    {1, kImageUpdated, update_texts::kUpdated},
    {2, kImageNoSuchHost, update_texts::kNoSuchHost},
    {3, kImageBadLogin, update_texts::kBadLogin},
    {4, kImageBadLogin, update_texts::kBadLogin},
    {5, kImageTooMany, update_texts::kTooManyUpdates},
    {6, kImageBanned, update_texts::kBanned},
    {7, kImageNoSuchHost, update_texts::kInvalidAddress},
    {8, kImageBanned, update_texts::kHostUnusable},
    {9, kImageRedirect, update_texts::kWebRedirect},
    {10, kImageNoSuchHost, update_texts::kNoSuchGroup},
    {11, kImageUpdated, update_texts::kGroupUpdated},
    {12, kImageAlreadyCurrent, update_texts::kGroupCurrent},
};

// A line without a code (-1) names the delay of its retry; a code of no row calls for a newer
// version and shows no image.
TReplyOutcome OutcomeOf(int code) {
  if (code == -1) {
    return {kImageRetryPending, update_texts::kNoCode + WholeSeconds(ZulGlobals->RetryDelay) +
                                    update_texts::kNoCodeEnd};
  }
  for (const TReplyRow& row : kReplyRows)
    if (row.Code == code) return {row.Image, row.Text};
  return {kImageNone, update_texts::kUnsupported};
}

}  // namespace

TUpdateItem::TUpdateItem(const std::string& name, bool isGroup, QObject* parent)
    : QObject(parent), IsGroup(isGroup), Name(name) {}

TUpdateItem::~TUpdateItem() {
  ReleaseClient();
}

// Clearing Client is also what lets UpdateSingle run again, since it returns at once while a
// client is set.
void TUpdateItem::ReleaseClient() {
  if (!Client) return;
  Client->Abort();
  Client.reset();
}

void TUpdateItem::ShowReplyResult(int code) {
  // A retired version gets no line and no image here; SingleRequestDone passes it on to
  // RetireVersion.
  if (code == kReplyRetired) return;
  const TReplyOutcome outcome = OutcomeOf(code);
  // Code 1 gives "<img index=3> " before the name, while a code without a row gives no prefix.
  // Only the name is escaped below, because the outcome texts carry links of their own.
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
  // The handler holds a bare pointer to this item, so the client must not outlive it; the
  // destructor sees to that through ReleaseClient.
  Client->OnRequestDone = [this](THttpClient* sender, THttpRequest kind, uint16_t error) {
    SingleRequestDone(sender, kind, error);
  };
  if (MainWindow) MainWindow->SetItemStatus(this, kImageUnderWay);
  ZulGlobals->LogEvent((IsGroup ? update_texts::kUpdatingGroup : update_texts::kUpdatingHost) +
                       EscapeLogText(Name));
  TSecret url = UpdateRequestStart();
  url.Append(UpdateRequestField(*this)).Append(ReportedAddressField());
  Client->RcvdStream = std::make_unique<std::string>();
  // The scrambling takes the whole URL, so every field has to be appended before this line.
  Client->URL = Globals->ScrambleRequest(url.Text());
  // An unusable adapter is reported from inside this call, and its handler may free Client.
  ZulGlobals->PrepareRequest(Client.get(), false);
}

void TUpdateItem::SingleRequestDone(THttpClient* client, THttpRequest, uint16_t error) {
  bool failed = error != 0;
  if (!failed) {
    // Any request that completed resets the delay, even when its reply turns out to hold no code;
    // the reset must therefore come before NextRetryDelay below.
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
      // Leaves without arming a retry, starting the edit timer or calling ItemDone.
      ZulGlobals->RetireVersion(client);
      return;
    }
  }
  // Without a desktop window a failed single update arms no retry.
  if (failed && MainWindow) {
    int32_t interval = 0;
    if (error == ERR_SCHEDULE_REFUSED) {
      interval = ZulGlobals->DelayToNextHour();
      MainWindow->SetItemStatus(this, kImageScheduleHeld);
    } else {
      // With error 0 the delay was already advanced above and named in the log line; advancing it
      // again would make the retry differ from that line.
      interval = error == 0 ? ZulGlobals->RetryDelay : ZulGlobals->NextRetryDelay();
      MainWindow->SetItemStatus(this, kImageRetryPending);
      ZulGlobals->LogEvent(EscapeLogText(Name) + update_texts::kSingleFailed +
                           WholeSeconds(interval) + update_texts::kSecondsEnd);
    }
    if (ZulGlobals->UpdateDriver) ZulGlobals->UpdateDriver->ArmUpdateRetry(interval);
  }
  // The stream is dropped before ItemDone, after which the client may no longer exist.
  client->RcvdStream.reset();
  if (MainWindow) MainWindow->StartEnableEditTimer();
  // May release the client that is calling us.
  if (ZulGlobals->UpdateDriver) ZulGlobals->UpdateDriver->ItemDone(this);
}

}  // namespace zul
