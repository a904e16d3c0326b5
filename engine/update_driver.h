#pragma once

#include <functional>
#include <string>

namespace zul {

class TUpdateItem;

// What the engine's update transaction needs of the object that drives it: the desktop
// controller or the service. The driver registers itself as ZulGlobals->UpdateDriver while it
// exists (TDriverRegistration). Main thread only.
class TUpdateDriver {
 public:
  virtual ~TUpdateDriver() = default;

  // The item a reply line names: the first host of that name, failing that the first group;
  // null when there is none.
  virtual TUpdateItem* FindReplyItem(const std::string& name) = 0;
  // Arms the retry of failed updates after intervalMs (desktop: RetryUpdateTimer; service:
  // UpdateAllTimer, which then updates every ticked item again).
  virtual void ArmUpdateRetry(int intervalMs) = 0;
  // A cycle starts with this schedule flag, which its retry keeps (desktop: RetryUpdateTimer's
  // Tag; the service's retries always honour the schedule).
  virtual void KeepRetryScheduleFlag(bool scheduleFlag) = 0;
  // The last batch of a cycle was answered and its tasks have run (desktop: "-once" ends here).
  virtual void CycleAnswered() = 0;
  // The handler of a single update is done with the item's client (WM_ZUL_ITEM_DONE); the
  // desktop releases it now, from inside that client's completion.
  virtual void ItemDone(TUpdateItem* item) = 0;
  // One step of the nested wait for a busy client, in the driver's style; it ends early once
  // done() holds.
  virtual void WaitStep(const std::function<bool()>& done) = 0;
  // Waiting must give up: the application is terminating, or the service is stopping.
  virtual bool WaitGivesUp() = 0;
  // Ends the program after the version was retired. Waits give up from then on.
  virtual void EndApplication() = 0;
};

}  // namespace zul
