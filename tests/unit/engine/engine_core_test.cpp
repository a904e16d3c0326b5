/*
 * Checks the engine behind ZulGlobals: its log file, the retry delays, the settings it keeps in
 * the registry and the list of the machine's own addresses. Engine(true) starts it in service mode
 * and Engine(false) in desktop mode, while a later call without an argument gives the running
 * engine. Tests whose result depends on the time or on the adapters put fixed ones in place first.
 * Several getters also write to the registry, so the order of reading through the engine and
 * looking at the stored value matters.
 */
#include "engine/driver_registration.h"
#include "engine/engine_texts.h"
#include "engine/log_line.h"
#include "engine/zul_globals.h"
#include "foundation/constants.h"
#include "foundation/globals.h"
#include "platform/adapters.h"
#include "platform/clock.h"
#include "tests/unit/support/fake_main_window.h"
#include "tests/unit/support/sandbox.h"

#include <unistd.h>

#include <QFile>

#include <fstream>
#include <string>
#include <vector>

namespace zul::test {
namespace {

QDateTime At(int h, int m, int s, int ms = 0) {
  return QDateTime(QDate(2026, 12, 21), QTime(h, m, s, ms));
}

// Binary mode keeps the carriage returns, so the expected strings can spell out the line ends as
// they are on disk.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before the caller goes on. Earlier content is dropped.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(LogLineTest, FormatsDateTimeAndLeavesTheTimeOutAtExactlyMidnight) {
  // Milliseconds are not printed but still count: one millisecond past midnight keeps the time,
  // shown as 00:00:00. They are cut off and not rounded, so 23:59:59.999 stays in the same second.
  const struct {
    QDateTime when;
    std::string expected;
  } cases[] = {
      {At(9, 5, 7), "[2026-12-21 09:05:07] <img index=3> a\r\n"},
      {At(23, 59, 59, 999), "[2026-12-21 23:59:59] <img index=3> a\r\n"},
      {At(0, 0, 0), "[2026-12-21] <img index=3> a\r\n"},
      {At(0, 0, 0, 1), "[2026-12-21 00:00:00] <img index=3> a\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatLogLine(c.when, "<img index=3> a"), c.expected) << c.expected;
  }
}

using EngineLogTest = GlobalsTest;

TEST_F(EngineLogTest, ServiceModeWritesFirstAndLastLineToServiceLog) {
  // Fixed before the engine starts, because starting it already writes the first log line.
  SetClock([] { return At(10, 0, 1); });
  const std::string path = PathIn("home/Service.log");
  Engine(true).LogEvent("SERVICE line 通知");
  EXPECT_EQ(Engine().LogFilePath(), path);
  // Destroying the engine writes the closing line, so the file is read after this. The global
  // pointer would otherwise still refer to the destroyed engine.
  engine_.reset();
  ZulGlobals = nullptr;
  EXPECT_EQ(ReadFile(path),
            "[2026-12-21 10:00:01] ***Logging started.***\r\n"
            "[2026-12-21 10:00:01] SERVICE line 通知\r\n"
            "[2026-12-21 10:00:01] ***Logging ending.***\r\n");
}

TEST_F(EngineLogTest, DesktopModeCreatesServiceLogToo) {
  Engine(false);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(PathIn("home/Service.log"))));
  EXPECT_EQ(ReadFile(PathIn("home/Service.log")), "");
  // In desktop mode the lines go to a separate file with its own name prefix, and Service.log is
  // created but stays empty. The rfind from position 0 tests for a prefix.
  const std::string name = Engine().LogFilePath().substr(PathIn("home/").size());
  EXPECT_EQ(name.rfind(texts::kDesktopLogPrefix, 0), 0u) << name;
  EXPECT_NE(LogText().find(texts::kLoggingStarted), std::string::npos);
}

TEST_F(EngineLogTest, AppendsToAnExistingLog) {
  WriteFile(PathIn("home/Service.log"), "older line\r\n");
  Engine(true);
  // The old line must still be at the very start, directly followed by the bracket that opens the
  // first new line.
  EXPECT_EQ(LogText().rfind("older line\r\n[", 0), 0u) << LogText();
}

TEST_F(EngineLogTest, MessagesReachTheLogViewWhileTheMainWindowExists) {
  Engine(false);
  FakeMainWindow window;
  {
    // The window counts as present while this registration lives. The end of the block removes it,
    // and the next message reaches the file alone.
    TDriverRegistration scoped(&window, nullptr, nullptr);
    ZulGlobals->LogEvent("<img index=18> shown");
  }
  ZulGlobals->LogEvent("file only");
  EXPECT_EQ(window.console, std::vector<std::string>{"<img index=18> shown"});
  EXPECT_NE(LogText().find("] <img index=18> shown\r\n"), std::string::npos);
  EXPECT_NE(LogText().find("] file only\r\n"), std::string::npos);
}

TEST_F(EngineLogTest, AKeyFileProblemGoesToTheLogOnce) {
  Engine();
  globals_->SetPassword("secret");
  const std::string key = PathIn("machine/secret.key");
  // The stored password can't be recovered without its key file, so both reads give an empty text.
  // The second read must not log the problem again, which the search from just past the first hit
  // confirms.
  ASSERT_EQ(unlink(key.c_str()), 0);

  EXPECT_EQ(globals_->Password().Text(), "");
  EXPECT_EQ(globals_->Password().Text(), "");
  const std::string log = LogText();
  const auto at = log.find(key + " is missing");
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find(key + " is missing", at + 1), std::string::npos) << log;
}

TEST_F(EngineLogTest, TrimLogKeepsTheLastLimitBytes) {
  const struct {
    int32_t limitKb;
    size_t size;
    size_t kept;  // bytes left, taken from the end
  } cases[] = {
      {0, 10, 0}, {0, 0, 0}, {1, 1024, 1024}, {1, 1023, 1023}, {1, 5000, 1024}, {2, 2047, 2047},
  };
  Engine(true);
  for (const auto& c : cases) {
    // The repeating alphabet makes the position of the kept part visible. With a limit of 1 KB and
    // 5000 bytes, the rest has to begin at offset 3976, which is a "y", so keeping the front or
    // shifting by one byte would fail.
    std::string content;
    for (size_t i = 0; i < c.size; ++i) content += static_cast<char>('a' + i % 26);
    WriteFile(ZulGlobals->LogFilePath(), content);
    ZulGlobals->SetLogSizeLimit(c.limitKb);
    ZulGlobals->TrimLog();
    EXPECT_EQ(LogText(), content.substr(c.size - c.kept))
        << c.limitKb << " KB, " << c.size << " bytes";
  }
  // Later lines go after what was kept.
  ZulGlobals->LogEvent("after");
  // The last case left 2047 bytes, one below its limit of 2048. Comparing lengths keeps the time
  // stamp itself out of the check.
  EXPECT_EQ(LogText().size(), 2047 + FormatLogLine(Now(), "after").size());
}

TEST_F(EngineLogTest, TrimTimerRunsEveryTwelveHours) {
  Engine(true);
  EXPECT_TRUE(ZulGlobals->TrimTimer->Enabled());
  EXPECT_EQ(ZulGlobals->TrimTimer->Interval(), 43200000);
  ZulGlobals->SetLogSizeLimit(0);
  // The handler is called directly instead of waiting for the interval of 12 hours. A limit of 0
  // leaves an empty file, which shows that the handler trims.
  ZulGlobals->TrimTimer->OnTimer();
  EXPECT_EQ(LogText(), "");
}

TEST_F(EngineLogTest, UpdateClientIsCreatedWithAgentAndNoCache) {
  Engine(true);
  ASSERT_TRUE(ZulGlobals->UpdateClient);
  EXPECT_EQ(ZulGlobals->UpdateClient->Agent, "Zul v2.1.4");
  EXPECT_TRUE(ZulGlobals->UpdateClient->NoCache);
  EXPECT_TRUE(static_cast<bool>(ZulGlobals->UpdateClient->OnRequestDone));
  EXPECT_EQ(ZulGlobals->ScheduleLoggedHour, -1);
}

// --- retry delays

using RetryDelayTest = GlobalsTest;

TEST_F(RetryDelayTest, DoublesFromSixtySecondsUpToHalfAnHour) {
  Engine(true);
  EXPECT_EQ(ZulGlobals->RetryDelay, 30000);
  // One step is taken first so that the reset has something to undo. The base is 30000 and each
  // call doubles it before returning, so the first result is 60000. After 960000 the doubled value
  // of 1920000 exceeds the cap, and 1800000 is returned from then on.
  ZulGlobals->NextRetryDelay();
  ZulGlobals->ResetRetryDelay();
  std::vector<int32_t> delays;
  for (int i = 0; i < 10; ++i) delays.push_back(ZulGlobals->NextRetryDelay());
  EXPECT_EQ(delays, (std::vector<int32_t>{60000, 120000, 240000, 480000, 960000, 1800000, 1800000,
                                          1800000, 1800000, 1800000}));
}

TEST_F(RetryDelayTest, DelayToNextHourIsThirtySecondsPastTheNextFullHour) {
  Engine(true);
  // Remaining time is cut to whole seconds before the 30 are added. Half a second before midnight
  // leaves 0 and gives 30000, and one millisecond past 23:00 leaves 3599 and gives 3629000. On a
  // full hour the following one is meant, hence 3630000.
  const struct {
    QDateTime now;
    int32_t expected;
  } cases[] = {
      {At(10, 0, 0), 3630000},    {At(23, 59, 59, 500), 30000}, {At(10, 59, 0), 90000},
      {At(23, 0, 0, 1), 3629000}, {At(0, 0, 0), 3630000},
  };
  for (const auto& c : cases) {
    // The capture copies the time into the clock function, so the clock does not depend on the
    // table of cases.
    SetClock([now = c.now] { return now; });
    EXPECT_EQ(ZulGlobals->DelayToNextHour(), c.expected) << c.now.toString().toStdString();
  }
}

// --- settings kept by the engine

using EngineSettingsTest = GlobalsTest;

TEST_F(EngineSettingsTest, ReadRulesOnAnEmptyKey) {
  Engine(true);
  TRegistry& reg = Globals->Registry;
  EXPECT_EQ(ZulGlobals->ExternalUpdate(), "1800000");
  EXPECT_EQ(ZulGlobals->LogSizeLimit(), 100);
  EXPECT_FALSE(ZulGlobals->UseScheduleList());
  EXPECT_EQ(ZulGlobals->Adapter(), -1);
  EXPECT_EQ(ZulGlobals->ConAdapter(), -1);
  EXPECT_FALSE(ZulGlobals->StayOnline());
  EXPECT_FALSE(ZulGlobals->AllowAutodial());
  EXPECT_TRUE(ZulGlobals->AllowSmoothScrolling());
  EXPECT_EQ(ZulGlobals->ZulTop() + ZulGlobals->ZulLeft() + ZulGlobals->ZulWidth() +
                ZulGlobals->ZulHeight(),
            0);
  EXPECT_EQ(ZulGlobals->ZulSplitter(123), 123);
  EXPECT_FALSE(ZulGlobals->IsRetired());

  // Reading these settings stored their defaults, while reading the ones in the next loop left the
  // registry untouched. The getters above must therefore run before both loops.
  for (const char* written :
       {"ExternalUpdate", "LogSizeLimit", "UseScheduleList", "Adapter", "ConAdapter"}) {
    EXPECT_TRUE(reg.ValueExists(written)) << written;
  }
  for (const char* absent : {"StayOnline", "AllowAutodial", "AllowSmoothScrolling", "ZulTop",
                             "ZulLeft", "ZulWidth", "ZulHeight", "ZulSplitter"}) {
    EXPECT_FALSE(reg.ValueExists(absent)) << absent;
  }
  EXPECT_EQ(reg.ReadString("ExternalUpdate"), "1800000");
  EXPECT_EQ(reg.ReadInteger("Adapter"), -1);
}

TEST_F(EngineSettingsTest, AdapterIndexesAreValidatedAgainstTheAddressList) {
  Engine(true);
  const auto count = static_cast<int32_t>(ZulGlobals->LocalAddresses().size());
  ASSERT_GT(count, 0);
  // Valid indexes run from 0 to one below the number of addresses, and -1 stands for no choice.
  // Anything else reads as -1, and once the getters have run the registry holds the corrected
  // value too.
  const struct {
    int32_t stored, expected;
  } cases[] = {{-1, -1}, {0, 0}, {count - 1, count - 1}, {count, -1}, {count + 5, -1}, {-2, -1}};
  for (const auto& c : cases) {
    ZulGlobals->SetAdapter(c.stored);
    ZulGlobals->SetConAdapter(c.stored);
    EXPECT_EQ(ZulGlobals->Adapter(), c.expected) << c.stored;
    EXPECT_EQ(ZulGlobals->ConAdapter(), c.expected) << c.stored;
    EXPECT_EQ(Globals->Registry.ReadInteger("Adapter"), c.expected) << c.stored;
    EXPECT_EQ(Globals->Registry.ReadInteger("ConAdapter"), c.expected) << c.stored;
  }
}

TEST_F(EngineSettingsTest, ExternalUpdateThatIsNotDecimalReadsAsMissing) {
  Engine(true);
  // Signs, letters, an empty text and numbers too large for 32 bits are all replaced by the
  // default. The getter comes before the registry check because it is the read that stores the
  // replacement.
  const struct {
    std::string stored, expected;
  } cases[] = {{"600000", "600000"}, {"abc", "1800000"}, {"", "1800000"},
               {"-5", "1800000"},    {"12x", "1800000"}, {"99999999999", "1800000"}};
  for (const auto& c : cases) {
    Globals->Registry.WriteString("ExternalUpdate", c.stored);
    EXPECT_EQ(ZulGlobals->ExternalUpdate(), c.expected) << c.stored;
    EXPECT_EQ(Globals->Registry.ReadString("ExternalUpdate"), c.expected) << c.stored;
    EXPECT_EQ(ZulGlobals->ExternalUpdateMs(), std::stoi(c.expected)) << c.stored;
  }
}

TEST_F(EngineSettingsTest, SmoothScrollingReachesTheMainWindow) {
  Engine(false);
  FakeMainWindow window;
  TDriverRegistration scoped(&window, nullptr, nullptr);
  // The setter passes the value on to the registered window at once, so the window has to be
  // registered before it is called.
  ZulGlobals->SetAllowSmoothScrolling(true);
  EXPECT_TRUE(window.smoothScrolling);
  ZulGlobals->SetAllowSmoothScrolling(false);
  EXPECT_FALSE(window.smoothScrolling);
  EXPECT_FALSE(ZulGlobals->AllowSmoothScrolling());
}

TEST_F(EngineSettingsTest, RetirementMarkerIsAnyValueUnderItsName) {
  Engine(true);
  // Even a stored false counts, because the check looks at whether the value exists and not at
  // what it says.
  Globals->Registry.WriteBool(kRetirementMarker, false);
  EXPECT_TRUE(ZulGlobals->IsRetired());
}

// --- own addresses

using LocalAddressesTest = GlobalsTest;

TEST_F(LocalAddressesTest, TheTableGivesAddressesAndDescriptionsInTheSameOrder) {
  Engine(true);
  EXPECT_TRUE(ZulGlobals->HasAdapterTable());
  EXPECT_EQ(ZulGlobals->LocalAddresses(false),
            (std::vector<std::string>{"127.0.0.1", "192.0.2.10", "192.0.2.11", "0.0.0.0"}));
  EXPECT_EQ(ZulGlobals->LocalAddresses(true),
            (std::vector<std::string>{"127.0.0.1 | lo", "192.0.2.10 | eth0", "192.0.2.11 | eth0",
                                      "0.0.0.0 | wlan0"}));
  EXPECT_TRUE(ZulGlobals->IsLocalAddress("192.0.2.11"));
  EXPECT_FALSE(ZulGlobals->IsLocalAddress("203.0.113.7"));
  EXPECT_EQ(ZulGlobals->LocalAddressAt(1), "192.0.2.10");
  // Four entries end at index 3; one past the end gives an empty text.
  EXPECT_EQ(ZulGlobals->LocalAddressAt(4), "");
}

TEST_F(LocalAddressesTest, WithoutATableTheHostNameAddressesAreUnidentified) {
  // The first list, the adapter table, is empty here, so the addresses come from the second. No
  // adapter name is known for them, and the description says "Unidentified" instead.
  SetFixedAdapters(TFixedAdapters{{}, {"192.0.2.20", "198.51.100.4"}});
  Engine(true);
  EXPECT_FALSE(ZulGlobals->HasAdapterTable());
  EXPECT_EQ(ZulGlobals->LocalAddresses(false),
            (std::vector<std::string>{"192.0.2.20", "198.51.100.4"}));
  EXPECT_EQ(ZulGlobals->LocalAddresses(true),
            (std::vector<std::string>{"192.0.2.20 | Unidentified", "198.51.100.4 | Unidentified"}));
  EXPECT_TRUE(ZulGlobals->IsLocalAddress("198.51.100.4"));
}

}  // namespace
}  // namespace zul::test
