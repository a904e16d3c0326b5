#pragma once

namespace zul::texts {

// The day labels of the schedule grid, Monday first, as the week runs in the schedule table.
inline constexpr const char* kScheduleDays[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

// The hour labels are the hours from and to, as in this widest one, which sets their column's
// width.
inline constexpr const char* kScheduleHourFormat = "%1:00-%2:00";  // two-digit hours
inline constexpr const char* kScheduleWidestHour = "23:00-24:00";

}  // namespace zul::texts
