#include "engine/zul_globals.h"

#include "engine/address_texts.h"
#include "foundation/globals.h"
#include "platform/clock.h"

#include <algorithm>

namespace zul {

static_assert(RowOf(Setting::ScheduleList).Size == std::tuple_size_v<TScheduleList>);

// A stored table of another type or size reads like a missing one (every hour allowed) and stays
// untouched, so a damaged table can never silence the client for good, and the next save from
// the Options dialog replaces it.
TScheduleList TZulGlobals::ReadScheduleList() {
  const std::string stored = Globals->ReadBinary(Setting::ScheduleList);
  TScheduleList list;
  std::copy(stored.begin(), stored.end(), list.begin());
  return list;
}

void TZulGlobals::WriteScheduleList(const TScheduleList& list) {
  Globals->WriteBinary(Setting::ScheduleList, std::string(list.begin(), list.end()));
}

bool TZulGlobals::ScheduleAllowsRequest(THttpClient* client, bool scheduleFlag) {
  // The flag comes first: a request that is not subject to the schedule reads no setting.
  if (!scheduleFlag || !UseScheduleList()) {
    ScheduleLoggedHour = -1;
    return true;
  }
  const TScheduleList list = ReadScheduleList();
  const QDateTime now = Now();
  const int hour = now.time().hour();
  const int weekday = now.date().dayOfWeek();  // ISO: 1 = Monday ... 7 = Sunday
  if (list[ScheduleCellIndex(weekday, hour)] != 0) {
    ScheduleLoggedHour = -1;
    return true;
  }
  // The owner's handler runs now and may start further requests; a refusal among them logs the
  // note for this hour first, which keeps it to one line.
  client->RaiseRequestDone(ERR_SCHEDULE_REFUSED);
  if (ScheduleLoggedHour != hour + 1) {
    LogEvent(address_texts::kScheduleRefused);
    ScheduleLoggedHour = hour + 1;
  }
  return false;
}

}  // namespace zul
