#include "engine/zul_globals.h"

#include "engine/main_window.h"
#include "engine/status_images.h"
#include "engine/update_driver.h"
#include "engine/update_reply.h"
#include "engine/update_request.h"
#include "engine/update_texts.h"
#include "foundation/constants.h"
#include "foundation/encodings.h"
#include "foundation/globals.h"
#include "foundation/reply_codes.h"
#include "platform/event_wait.h"

#include <QCoreApplication>

namespace zul {
namespace {

// A batch grows while the Base64 form of its URL with one more host stays below this length.
constexpr std::size_t kBatchLimit = 2000;

void MarkTicked(const TUpdateList& items, int image) {
  for (const QPointer<TUpdateItem>& item : items)
    if (item && MainWindow->IsItemTicked(item)) MainWindow->SetItemStatus(item, image);
}

// Takes items from the end of the list into Pending while the URL stays short enough; the first
// item is always taken, so a name too long for the limit still goes out alone. Returns the URL.
TSecret FillBatch(TUpdateList& list, TUpdateList& pending) {
  TSecret url = UpdateRequestStart();
  while (!list.empty()) {
    TUpdateItem* item = list.back();
    if (item) {
      const std::string field = UpdateRequestField(*item);
      if (Base64EncodedSize(url.Text().size() + field.size()) >= kBatchLimit && !pending.empty())
        break;
      if (MainWindow) MainWindow->SetItemStatus(item, kImageUnderWay);
      url.Append(field);
      pending.push_back(item);
    }
    list.pop_back();
  }
  return url;
}

}  // namespace

// --- SendUpdates

void TZulGlobals::SendUpdates(TUpdateList list, bool scheduleFlag) {
  TUpdateDriver* driver = UpdateDriver;
  if (!driver) return;
  Pending.assign(1, nullptr);  // one empty entry: the cycle has not failed
  driver->KeepRetryScheduleFlag(scheduleFlag);
  while (!list.empty()) {
    ProcessPendingEvents();
    if (driver->WaitGivesUp()) return;
    while (UpdateClient->IsBusy()) {
      driver->WaitStep();
      if (driver->WaitGivesUp()) return;
    }
    if (Pending.empty()) break;  // the previous batch failed
    Pending.clear();
    TSecret url = FillBatch(list, Pending);
    if (Pending.empty()) {
      // Every remaining item was freed while we waited: nothing to send.
      Pending.assign(1, nullptr);
      return;
    }
    url.Append(ReportedAddressField());
    UpdateClient->RcvdStream = std::make_unique<std::string>();
    UpdateClient->URL = Globals->ScrambleRequest(url.Text());
    LastBatch = list.empty();
    // A refusal runs UpdateRequestDone before this returns.
    PrepareRequest(UpdateClient.get(), scheduleFlag);
  }
  if (list.empty()) return;
  // A batch failed: the rest waits for the retry of the failed rows.
  if (MainWindow)
    for (const QPointer<TUpdateItem>& item : list)
      if (item) MainWindow->SetItemStatus(item, kImageRetryPending);
  Pending.clear();
}

// --- UpdateRequestDone

void TZulGlobals::UpdateRequestDone(THttpClient* client, THttpRequest, uint16_t error) {
  TUpdateDriver* driver = UpdateDriver;
  bool failed = error != 0;
  if (!failed) {
    ResetRetryDelay();
    const std::string body = client->RcvdStream ? *client->RcvdStream : std::string();
    for (const TReplyLine& line : ReadUpdateReply(body)) {
      TUpdateItem* item = driver ? driver->FindReplyItem(line.Name) : nullptr;
      if (!item) continue;
      const int code = line.Code;
      if (code == kReplyRetired) {
        RetireVersion(client);
        return;
      }
      if (code == -1) NextRetryDelay();  // the delay the line names is the one the retry uses
      item->ShowReplyResult(code);
      if (code == -1) {
        failed = true;
        break;
      }
    }
    if (LastBatch) {
      RunCheckedTasks();
      if (driver) driver->CycleAnswered();
    }
  }
  if (failed) {
    int32_t interval = 0;
    if (error == ERR_SCHEDULE_REFUSED) {
      interval = DelayToNextHour();
      if (MainWindow) MarkTicked(Pending, kImageScheduleHeld);
    } else {
      interval = error == 0 ? RetryDelay : NextRetryDelay();
      if (MainWindow) MarkTicked(Pending, kImageRetryPending);
      LogEvent(update_texts::kCycleFailed + std::to_string(interval / 1000) +
               update_texts::kSecondsEnd);
      Pending.clear();  // stops the cycle
    }
    if (driver) driver->ArmUpdateRetry(interval);
  }
  client->RcvdStream.reset();
  if (MainWindow) MainWindow->StartEnableEditTimer();
}

// --- retirement

void TZulGlobals::RetireVersion(THttpClient* carrier) {
  // Aborted first: the message box below lets events run, which may free the carrier.
  if (carrier) carrier->Abort();
  if (MainWindow) MainWindow->ShowRetirementMessage();
  Globals->Registry.WriteBool(kRetirementMarker, true);
  RemoveRetiredService();
  Pending.clear();
  if (UpdateDriver) {
    UpdateDriver->EndApplication();
  } else {
    QCoreApplication::exit(0);
  }
}

void TZulGlobals::RemoveRetiredService() {
  if (!Globals->IsServiceInstalled()) return;
  if (Globals->IsServiceRunning()) Globals->StopZulService();
  Globals->RemoveService();
}

}  // namespace zul
