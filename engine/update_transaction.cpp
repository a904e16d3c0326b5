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

#include <algorithm>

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

bool HoldsAnItem(const TUpdateList& items) {
  return std::any_of(items.begin(), items.end(),
                     [](const QPointer<TUpdateItem>& item) { return !item.isNull(); });
}

struct TReplyReading {
  bool Answered = false;    // a line named an item of the batch that was sent
  bool LineFailed = false;  // a line without a code ended the reading
  bool Retired = false;     // a line carried code 99
};

// Shows each line of the reply on the item it names, up to a line without a code, whose delay
// is drawn before its line names it; lines that name no item are skipped.
TReplyReading ReadReply(TZulGlobals& engine, TUpdateDriver* driver, const std::string& body) {
  TReplyReading reading;
  for (const TReplyLine& line : ReadUpdateReply(body)) {
    TUpdateItem* item = driver ? driver->FindReplyItem(line.Name) : nullptr;
    if (!item) continue;
    if (std::find(engine.Pending.begin(), engine.Pending.end(), item) != engine.Pending.end())
      reading.Answered = true;
    const int code = line.Code;
    if (code == kReplyRetired) {
      reading.Retired = true;
      return reading;
    }
    if (code == -1) engine.NextRetryDelay();
    item->ShowReplyResult(code);
    if (code == -1) {
      reading.LineFailed = true;
      break;
    }
  }
  return reading;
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
    const auto idleOrGivingUp = [&] { return !UpdateClient->IsBusy() || driver->WaitGivesUp(); };
    while (UpdateClient->IsBusy()) {
      driver->WaitStep(idleOrGivingUp);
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
    static const std::string kNoBody;
    const TReplyReading reading =
        ReadReply(*this, driver, client->RcvdStream ? *client->RcvdStream : kNoBody);
    if (reading.Retired) {
      RetireVersion(client);
      return;
    }
    failed = reading.LineFailed;
    if (!reading.Answered && !failed && HoldsAnItem(Pending)) {
      // An empty body, a redirect or another page: no host of the round was answered, so it
      // failed as on a line without a code, and with nothing answered no task runs. A batch
      // whose rows have all gone meanwhile has nothing left to retry.
      NextRetryDelay();
      failed = true;
    }
    if (reading.Answered && LastBatch) {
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
