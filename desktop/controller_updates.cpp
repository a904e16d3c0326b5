#include "desktop/zul_controller.h"

#include "desktop/controller_texts.h"
#include "engine/status_images.h"
#include "engine/zul_globals.h"
#include "platform/event_wait.h"

namespace zul {

void TZulController::TriggerUpdateAll() {
  UpdateAll->SetEnabled(true);
}

void TZulController::UpdateAllTimer() {
  UpdateAll->SetEnabled(false);
  TUpdateList selected;
  for (int row = 0; row < rows_.rowCount(); ++row)
    if (TUpdateItem* item = rows_.Item(row); item && item->Selected) selected.push_back(item);
  if (!selected.empty()) ZulGlobals->LogEvent(controller_texts::kUpdatingChecked);
  ZulGlobals->SendUpdates(std::move(selected), UpdateAll->Tag == 1);
  UpdateAll->Tag = 1;
}

// The rows that failed (image 2) or that the schedule held back (image 18) go again.
void TZulController::RetryUpdateTimerTimer() {
  RetryUpdateTimer->SetEnabled(false);
  TUpdateList failed;
  for (int row = 0; row < rows_.rowCount(); ++row) {
    const int image = rows_.StatusImage(row);
    if (rows_.Ticked(row) && (image == kImageRetryPending || image == kImageScheduleHeld))
      failed.push_back(rows_.Item(row));
  }
  ZulGlobals->LogEvent(controller_texts::kUpdatingChecked);
  ZulGlobals->SendUpdates(std::move(failed), RetryUpdateTimer->Tag == 1);
  RetryUpdateTimer->Tag = 1;
}

void TZulController::UpdateNow1Click() {
  ZulGlobals->ScheduleLoggedHour = -1;
  UpdateAll->Tag = 0;
  TriggerUpdateAll();
}

// --- what the update transaction asks of the desktop

TUpdateItem* TZulController::FindReplyItem(const std::string& name) {
  if (TUpdateItem* host = FindItem(name, false)) return host;
  return FindItem(name, true);
}

void TZulController::ArmUpdateRetry(int intervalMs) {
  RetryUpdateTimer->SetInterval(intervalMs);
  RetryUpdateTimer->SetEnabled(true);
}

void TZulController::KeepRetryScheduleFlag(bool scheduleFlag) {
  RetryUpdateTimer->Tag = scheduleFlag ? 1 : 0;
}

void TZulController::CycleAnswered() {
  if (once_) WantExit();
}

// The item may have gone with its row since its request started; then its client went too.
void TZulController::ItemDone(TUpdateItem* item) {
  if (rows_.RowOf(item) >= 0) item->ReleaseClient();
}

void TZulController::WaitStep(const std::function<bool()>& done) {
  WaitForEvents(done);
}

void TZulController::EndApplication() {
  WantExit();
}

}  // namespace zul
