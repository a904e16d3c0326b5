#pragma once

#include <array>
#include <cstdint>

namespace zul {

// The weekly schedule table: 8 columns of 25 bytes, column after column. Byte d*25+h+1 is the
// cell of ISO weekday d (1 = Monday) and hour h; row 0 and column 0 are editor state only.
using TScheduleList = std::array<uint8_t, 200>;

inline int ScheduleCellIndex(int isoWeekday, int hour) {
  return isoWeekday * 25 + hour + 1;
}

}  // namespace zul
