#pragma once

#include <string>

namespace zul {

class TUpdateItem;

// What the engine's update transaction needs of the object that drives it: the desktop main
// window or the service. The driver sets ZulGlobals->UpdateDriver while it exists. Main thread
// only.
class TUpdateDriver {
 public:
  virtual ~TUpdateDriver() = default;

  // The item a reply line names: the first host of that name, failing that the first group;
  // null when there is none.
  virtual TUpdateItem* FindReplyItem(const std::string& name) = 0;
  // Arms the retry of failed updates after intervalMs (desktop: RetryUpdateTimer; service:
  // UpdateAllTimer, which then updates every ticked item again).
  virtual void ArmUpdateRetry(int intervalMs) = 0;
  // One step of the nested wait for a busy client, in the driver's style.
  virtual void WaitStep() = 0;
  // Waiting must give up: the application is terminating, or the service is stopping.
  virtual bool WaitGivesUp() = 0;
  // Ends the program after the version was retired. Waits give up from then on.
  virtual void EndApplication() = 0;
};

}  // namespace zul
