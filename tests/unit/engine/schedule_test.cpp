/*
 * Checks the weekly table that holds requests back by weekday and hour, both how it is stored and
 * how ScheduleAllowsRequest applies it. Tests write a table, freeze the clock at a chosen moment
 * and ask for permission. A refusal shows up in three places: the return value, the code passed to
 * the client's handler, and a note in the log that ScheduleLoggedHour keeps from repeating within
 * an hour.
 */
#include "engine/address_texts.h"
#include "engine/zul_globals.h"
#include "foundation/globals.h"
#include "platform/clock.h"
#include "tests/unit/support/fake_http_client.h"
#include "tests/unit/support/sandbox.h"

#include <QDateTime>

#include <string>
#include <utility>
#include <vector>

namespace zul::test {
namespace {

// 2026-12-21 is a Monday.
QDateTime At(int day, int hour, int minute, int second = 0, int ms = 0) {
  // Month and year are fixed, so the day alone picks the weekday: 21 is Monday, 22 Tuesday and 27
  // Sunday.
  return QDateTime(QDate(2026, 12, day), QTime(hour, minute, second, ms));
}

class ScheduleTest : public GlobalsTest {
 protected:
  void SetUp() override {
    GlobalsTest::SetUp();
    Engine();
    client.OnRequestDone = [this](THttpClient*, THttpRequest, uint16_t error) {
      errors.push_back(error);
    };
  }

  void SetTime(const QDateTime& when) {
    // The moment is captured by value, so the clock stands still until the next call.
    SetClock([when] { return when; });
  }

  // A table that refuses exactly the given cell; the headers stay set.
  void RefuseOnly(int weekday, int hour) {
    TScheduleList list;
    list.fill(1);
    list[ScheduleCellIndex(weekday, hour)] = 0;
    ZulGlobals->WriteScheduleList(list);
  }

  int Notes() const {
    const std::string log = LogText();
    int count = 0;
    // Each search starts one character past the last hit, since starting on the hit would find it
    // again for ever.
    for (auto at = log.find(address_texts::kScheduleRefused); at != std::string::npos;
         at = log.find(address_texts::kScheduleRefused, at + 1)) {
      ++count;
    }
    return count;
  }

  FakeHttpClient client;
  std::vector<uint16_t> errors;
};

TEST_F(ScheduleTest, StoredTableReadsBackAndAnythingElseReadsAsAllAllowed) {
  TScheduleList ones;
  ones.fill(1);
  EXPECT_EQ(ZulGlobals->ReadScheduleList(), ones);
  EXPECT_FALSE(Globals->Registry.ValueExists("ScheduleList")) << "reading creates nothing";

  TScheduleList stored{};
  stored[0] = 1;
  // The 7 must come back as 7: bytes are kept as stored and not reduced to 0 or 1.
  stored[199] = 7;
  ZulGlobals->WriteScheduleList(stored);
  EXPECT_EQ(ZulGlobals->ReadScheduleList(), stored);
  EXPECT_EQ(Globals->Registry.ReadBinary("ScheduleList").size(), 200u);

  // Values this program never writes: too short, too long, not binary.
  for (const RegValue& odd : {RegValue{RegType::Binary, std::string(199, '\0')},
                              RegValue{RegType::Binary, std::string(201, '\0')},
                              RegValue{RegType::Sz, std::string(200, '\0')}}) {
    // The value goes straight into the store because WriteScheduleList takes a table of fixed size
    // and could not produce these lengths or this type.
    Globals->Registry.Store()->WriteValue(Globals->SettingsKey, "ScheduleList", odd);
    EXPECT_EQ(ZulGlobals->ReadScheduleList(), ones);
  }
}

TEST_F(ScheduleTest, FlagOffOrScheduleOffLetsEveryRequestThroughWithoutReadingTheSwitch) {
  SetTime(At(21, 10, 0));
  // The current hour is refused in the table, so a request that passes does so because of the flag
  // or the switch alone.
  RefuseOnly(1, 10);
  ZulGlobals->ScheduleLoggedHour = 11;
  EXPECT_TRUE(ZulGlobals->ScheduleAllowsRequest(&client, false));
  EXPECT_EQ(ZulGlobals->ScheduleLoggedHour, -1);
  // Reading the switch writes its default back, so a missing value proves that it was not read.
  // The second call, with the flag on, does read it.
  EXPECT_FALSE(Globals->Registry.ValueExists("UseScheduleList"));

  EXPECT_TRUE(ZulGlobals->ScheduleAllowsRequest(&client, true));
  EXPECT_TRUE(Globals->Registry.ValueExists("UseScheduleList")) << "default written back";
  EXPECT_TRUE(errors.empty());
}

TEST_F(ScheduleTest, RefusedHourRaisesTheHandlerAtOnceAndLogsOneNotePerHour) {
  ZulGlobals->SetUseScheduleList(true);
  TScheduleList list;
  list.fill(1);
  const std::pair<int, int> refused[] = {{1, 10}, {2, 10}, {2, 11}};
  for (const auto& [weekday, hour] : refused) list[ScheduleCellIndex(weekday, hour)] = 0;
  ZulGlobals->WriteScheduleList(list);

  SetTime(At(21, 10, 5));
  EXPECT_FALSE(ZulGlobals->ScheduleAllowsRequest(&client, true));
  EXPECT_EQ(errors, std::vector<uint16_t>{ERR_SCHEDULE_REFUSED});
  // The stored number is the hour plus one: a refusal at 10:05 leaves 11. A request that passes
  // sets it to -1.
  EXPECT_EQ(ZulGlobals->ScheduleLoggedHour, 11);
  SetTime(At(21, 10, 59));
  EXPECT_FALSE(ZulGlobals->ScheduleAllowsRequest(&client, true));
  EXPECT_EQ(Notes(), 1);

  // The same hour on another day, with nothing let through in between: no new note.
  SetTime(At(22, 10, 30));
  EXPECT_FALSE(ZulGlobals->ScheduleAllowsRequest(&client, true));
  EXPECT_EQ(Notes(), 1);

  SetTime(At(22, 11, 1));
  EXPECT_FALSE(ZulGlobals->ScheduleAllowsRequest(&client, true));
  EXPECT_EQ(Notes(), 2);

  // A request that passes resets the hour, so the next refusal is noted again.
  EXPECT_TRUE(ZulGlobals->ScheduleAllowsRequest(&client, false));
  EXPECT_FALSE(ZulGlobals->ScheduleAllowsRequest(&client, true));
  EXPECT_EQ(Notes(), 3);
  // Five refusals reached the handler but only three notes were logged, so the limit applies to
  // the log and not to the handler.
  EXPECT_EQ(errors.size(), 5u);
}

// The table has 8 rows of 25 bytes, with row 0 and column 0 as headers. A cell stands at weekday *
// 25 + hour + 1, so Sunday at 23 is 7 * 25 + 24 = 199, the last byte.
TEST_F(ScheduleTest, CellFollowsIsoWeekdayAndHourAndIgnoresTheHeaders) {
  ZulGlobals->SetUseScheduleList(true);
  struct Case {
    QDateTime when;
    int weekday, hour;
  };
  const Case cases[] = {
      {At(21, 0, 0), 1, 0},     // Monday, first hour: byte 26
      {At(27, 23, 40), 7, 23},  // Sunday, last hour: byte 199
      {At(24, 12, 0), 4, 12},   // Thursday
  };
  for (const Case& c : cases) {
    RefuseOnly(c.weekday, c.hour);
    SetTime(c.when);
    EXPECT_FALSE(ZulGlobals->ScheduleAllowsRequest(&client, true)) << c.weekday << " " << c.hour;
    // One hour later is the next cell, which is allowed. For the Sunday row this wraps round to
    // Monday at 00:40.
    SetTime(c.when.addSecs(3600));
    EXPECT_TRUE(ZulGlobals->ScheduleAllowsRequest(&client, true));
  }

  // Zeros in every cell, ones in every header: every hour is refused.
  TScheduleList headersOnly{};
  // The first loop fills the header row, bytes 0 to 24, and the second the header column, bytes
  // 25, 50 and so on up to 175.
  for (int i = 0; i < 25; ++i) headersOnly[i] = 1;
  for (int c = 1; c < 8; ++c) headersOnly[c * 25] = 1;
  ZulGlobals->WriteScheduleList(headersOnly);
  SetTime(At(23, 15, 0));
  EXPECT_FALSE(ZulGlobals->ScheduleAllowsRequest(&client, true));
}

}  // namespace
}  // namespace zul::test
