/*
 * Feeds the controller hand-made answers and checks what becomes of its rows, stored settings,
 * timers and log. A test loads rows with LoadHosts, ticks them from the stored names with
 * ApplyChecked, starts a request and then finishes it by calling Complete on the fake client.
 * Timer handlers are called directly, so nothing here waits for an interval. Signals gather in the
 * fixture's seen and the settings outlive a controller, so tests that loop over cases put back the
 * state they compare.
 */
#include "tests/unit/desktop/controller_fixture.h"

#include "engine/status_images.h"

namespace zul::test {
namespace {

// One answer to the list request and what it should leave behind. The image is compared only when
// there is a message, so the 0 in the other cases is never looked at.
struct CodeCase {
  const char* body;
  std::string message;  // empty: the code changes nothing
  int image;
};

// A known account code such as "status:3" logs its message, empties the stored list and the rows,
// and stops the timers. An unlisted code such as "status:5" leaves the list and the address retry
// as they were. Neither kind starts a retry of the lookup.
TEST_F(FakeServerControllerTest, AccountCodesEmptyTheListAndStopTheAutomaticWork) {
  const std::string badLogin =
      "使用者名稱 / 密碼不正確, 請" + Blanks(7) +
      "<a name=\"editpassword\" hint=\"按這裡可以編輯您的使用者名稱和密碼選項" + Blanks(15) +
      "\">按這裡" + Blanks(4) + "</a> 編輯." + Blanks(3);
  const std::string banned =
      "帳號已被禁止, 看" + Blanks(4) + "<a name=\"toc\" hint=\"按這裡可以檢視 Tovira TOS." +
      Blanks(4) + "\">http://www.tovira.com/tos.php</a> for TOS.  按" + Blanks(4) +
      "<a name=\"email support\" hint=\"按這裡可技術支援 support@tovira.com" + Blanks(4) +
      "\">這裡</a> to e-mail support if you believe this ban is unwarrented";
  const std::string noHosts =
      "沒有發現主機在伺服器上," + Blanks(3) +
      "<a name=\"editpassword\" hint=\"按這裡可更改成一個不同的帳號" + Blanks(15) + "\">更改" +
      Blanks(2) + "</a> 成一個不同的帳號 , 或按" + Blanks(10) +
      "<a name=\"edithosts\" hint=\"按這裡可連線至 Tovira 網站並可編輯你的主機." + Blanks(18) +
      "\">這裡</a> 可連線至 Tovira 網站並建立主機." + Blanks(7);
  const CodeCase cases[] = {
      {"status:3", badLogin, 14}, {"status:4", badLogin, 14}, {"status:6", banned, 10},
      {"status:13", noHosts, 8},  {"status:5", "", 0},        {"status:99", "", 0},
  };
  TZulController& c = Controller();
  TAddressDetector& d = c.Detector();
  for (const CodeCase& k : cases) {
    SCOPED_TRACE(k.body);
    // Loaded afresh for each case, because the case before may have emptied the list. "g,a|b|"
    // makes four rows: two headers, the group g and the host b; the member a gets no row.
    c.LoadHosts("g,a|b|");
    // Switched on by hand, so that finding them off later proves the code stopped them.
    for (TTimer* timer : {d.IPWatcher.get(), d.ExternalIPWatcher.get(), c.RetryUpdateTimer.get(),
                          d.RetryGrabberTimer.get()})
      timer->SetEnabled(true);
    seen.flashes.clear();
    const std::size_t lines = Logged().size();

    c.RequestHostList();
    HostLookup().Complete(k.body);
    // The request itself logs one line; an account message adds the second.
    EXPECT_EQ(Logged().size(), lines + (k.message.empty() ? 1 : 2));
    EXPECT_FALSE(c.RetryHostLookupTimer->Enabled()) << "no retry";
    EXPECT_FALSE(c.UpdateAll->Enabled());
    if (k.message.empty()) {
      EXPECT_EQ(Stored("Hosts"), "g,a|b|");
      EXPECT_EQ(Rows().rowCount(), 4);
      EXPECT_TRUE(d.RetryGrabberTimer->Enabled());
      continue;
    }
    EXPECT_EQ(Logged().back(), k.message);
    EXPECT_EQ(Stored("Hosts"), "");
    EXPECT_TRUE(Rows().OnlyHeaders());
    // Only the two headers are left, and they carry the image of the error.
    for (int row = 0; row < Rows().rowCount(); ++row) EXPECT_EQ(Rows().StatusImage(row), k.image);
    EXPECT_EQ(seen.flashes, std::vector<int>{k.image});
    for (TTimer* timer : {d.IPWatcher.get(), d.ExternalIPWatcher.get(), c.RetryUpdateTimer.get(),
                          d.RetryGrabberTimer.get()})
      EXPECT_FALSE(timer->Enabled());
  }
}

TEST_F(FakeServerControllerTest, AListAfterAnAccountErrorTurnsTheWatcherOnAgain) {
  TZulController& c = Controller();
  // Selects the mode that ExternalIPWatcher serves, the watcher that the error must stop and the
  // next good list must start again.
  c.Detector().SetAddressMode(false);
  c.RequestHostList();
  HostLookup().Complete("status:3");
  // Without this check the test would also pass if the error had never stopped the watcher.
  ASSERT_FALSE(c.Detector().ExternalIPWatcher->Enabled());
  c.RequestHostList();
  HostLookup().Complete("a|");
  EXPECT_TRUE(c.Detector().ExternalIPWatcher->Enabled());
  EXPECT_TRUE(c.UpdateAll->Enabled());
}

// Follows the schedule flag from the caller through a failed request into the retry timer's Tag: 1
// honours the schedule, 0 ignores it.
TEST_F(FakeServerControllerTest, RequestCarriesTheAccountScrambledAndTheFlagOfItsCaller) {
  Globals->SetUsername("u+1@example.com");
  Globals->SetPassword("p@ss word");
  ZulGlobals->SetUseScheduleList(true);
  // An empty schedule list allows no hour at all, so a request that honours it is refused at any
  // time of day.
  ZulGlobals->WriteScheduleList(TScheduleList{});
  TZulController& c = Controller();

  c.RequestHostList();  // honours the schedule: refused before anything is sent
  EXPECT_TRUE(HostLookup().sent.empty());
  EXPECT_TRUE(c.RetryHostLookupTimer->Enabled());
  EXPECT_EQ(c.RetryHostLookupTimer->Tag, 1);

  c.RefreshHostList1Click();  // the user's: ignores the schedule, and so does its retry
  ASSERT_EQ(HostLookup().sent.size(), 1u);
  const FakeHttpClient::Sent& sent = HostLookup().sent[0];
  // A search from position 0 can match only at the start, so a result of 0 means the URL begins
  // with this text.
  EXPECT_EQ(sent.URL.rfind("http://127.0.0.1:8245/list-hosts.php?request=", 0), 0u);
  // The user name goes out unescaped, '+' and '@' included, while in the password '@' becomes %40
  // and the blank %20.
  EXPECT_EQ(ScrambledQuery(sent.URL), "email=u+1@example.com&pass=p%40ss%20word");
  EXPECT_EQ(sent.Agent, "Zul v2.1.4");
  EXPECT_TRUE(sent.NoCache);
  EXPECT_EQ(Logged().back(), "取回主機, 請等候." + Blanks(13));
  EXPECT_EQ(c.HostLookup->Tag, 1);
  HostLookup().Complete("", http_error::kConnectFailed);
  EXPECT_EQ(c.RetryHostLookupTimer->Tag, 0);
  c.RetryHostLookupTimerTimer();
  EXPECT_EQ(HostLookup().sent.size(), 2u) << "the retry kept the flag of the user's request";
  EXPECT_EQ(c.RetryHostLookupTimer->Tag, 0) << "and keeps it for its own retry";
}

// A host list with the Checked setting before and after ApplyChecked.
struct CheckedCase {
  const char* hosts;
  const char* checked;
  std::vector<std::string> ticked;  // "g:" for a group
  const char* checkedAfter;
};

// For rows a and b, "ghost|a|" ticks a and is rewritten as "a|", while "b|a" comes back in row
// order as "a|b|". Where a group and a host share the name x, the tick goes to the group alone. An
// empty name, as in "a||b|", is skipped.
TEST_F(FakeServerControllerTest, StoredTicksFindGroupsFirstAndDropNamesWithoutRows) {
  const CheckedCase cases[] = {
      {"a|b|", "ghost|a|", {"a"}, "a|"},
      {"a|", "ghost|", {}, "ghost|"},  // nothing ticked: nothing rewritten
      {"x,m|x|", "x|", {"g:x"}, "x|"},
      {"a|b|", "b|a", {"a", "b"}, "a|b|"},
      {"a|b|", "a||b|", {"a", "b"}, "a|b|"},
      {"a-.b|", "a-.b|", {"a-.b"}, "a-.b|"},
  };
  TZulController& c = Controller();
  for (const CheckedCase& k : cases) {
    SCOPED_TRACE(std::string(k.hosts) + " / " + k.checked);
    Globals->Registry.WriteString("Checked", k.checked);
    c.LoadHosts(k.hosts);
    c.ApplyChecked();
    std::vector<std::string> ticked;
    for (int row = 0; row < Rows().rowCount(); ++row) {
      TUpdateItem* item = Rows().Item(row);
      // A row may have no item behind it, and the checks below read through the pointer.
      if (!item) continue;
      EXPECT_EQ(item->Selected, Rows().Ticked(row));
      EXPECT_EQ(Rows().StatusImage(row), Rows().Ticked(row) ? kImageUnderWay : kImageNotTicked);
      if (Rows().Ticked(row)) ticked.push_back((item->IsGroup ? "g:" : "") + item->Name);
    }
    EXPECT_EQ(ticked, k.ticked);
    EXPECT_EQ(Stored("Checked"), k.checkedAfter);
  }
  EXPECT_TRUE(HostLookup().sent.empty() && UpdateClient().sent.empty());
}

TEST_F(FakeServerControllerTest, EditButtonsComeBackAfterTheAnswerAndTheListMenuFollowsThem) {
  TZulController& c = Controller();
  c.LoadHosts("a|b|");
  using State = TZulController::TListMenuState;
  // The four flags in a fixed order: check all, uncheck all, refresh, update now.
  auto menu = [&] {
    const State s = c.ListMenuState();
    return std::vector<bool>{s.CheckAllItems, s.UncheckAllItems, s.RefreshHostList, s.UpdateNow};
  };
  // With nothing ticked there is nothing to uncheck; once all rows are ticked, checking all goes
  // off instead.
  EXPECT_EQ(menu(), (std::vector<bool>{true, false, true, true}));
  Tick("a");
  EXPECT_EQ(menu(), (std::vector<bool>{true, true, true, true}));
  c.CheckAllItems1Click();
  EXPECT_EQ(menu(), (std::vector<bool>{false, true, true, true}));

  c.RequestHostList();
  EXPECT_FALSE(c.EditButtonsEnabled());
  EXPECT_EQ(seen.editButtons, std::vector<bool>{false});
  EXPECT_EQ(menu(), (std::vector<bool>{false, false, false, false}));
  HostLookup().Complete("a|b|");
  EXPECT_TRUE(c.EnableEditTimer->Enabled());
  EXPECT_EQ(c.EnableEditTimer->Interval(), 500);
  EXPECT_FALSE(c.EditButtonsEnabled()) << "not before the timer";
  // Runs the handler without the 500 ms wait; the handler also switches its own timer off.
  c.EnableEditTimer->OnTimer();
  EXPECT_TRUE(c.EditButtonsEnabled());
  EXPECT_FALSE(c.EnableEditTimer->Enabled());
  EXPECT_EQ(seen.editButtons, (std::vector<bool>{false, true}));
}

struct OnceCase {
  const char* argument;
  bool ends;
};

// The argument counts with blanks around it and in either case, but only as the whole word with
// its dash: " -ONCE " ends the program, "once" and "-once2" do not.
TEST_F(FakeServerControllerTest, OnceEndsAfterTheFirstAnsweredRound) {
  const OnceCase cases[] = {
      {"-once", true}, {" -ONCE ", true}, {"once", false}, {"", false}, {"-once2", false},
  };
  for (const OnceCase& k : cases) {
    SCOPED_TRACE(k.argument);
    // Controller() ignores its argument while a controller exists, so the old one has to go first.
    // The recorded signals are cleared with it, or the exits of earlier cases would add up.
    controller.reset();
    seen = ControllerSignals();
    Globals->Registry.WriteString("Checked", "a|");
    TZulController& c = Controller(k.argument);
    c.LoadHosts("a|");
    c.ApplyChecked();
    c.UpdateAllTimer();
    UpdateClient().Complete("", http_error::kConnectFailed);
    EXPECT_EQ(seen.exits, 0) << "a failed round does not end it";
    c.RetryUpdateTimerTimer();
    UpdateClient().Complete("a:1");
    EXPECT_EQ(seen.exits, k.ends ? 1 : 0);
    EXPECT_EQ(c.Terminating(), k.ends);
  }
}

TEST_F(FakeServerControllerTest, ALostOwnAddressMarksTheTickedRowsAndChecksAgain) {
  TZulController& c = Controller();
  Globals->Registry.WriteString("Checked", "a|");
  c.LoadHosts("a|b|");
  c.ApplyChecked();
  // Gives the row another image first, so that the change to "under way" can be seen.
  c.SetItemStatus(RowNamed("a"), 3);
  // An address from a range reserved for documentation, which the test machine is not expected to
  // own.
  ZulGlobals->CurrentAddress = "203.0.113.250";
  c.Detector().SetAddressMode(true);
  c.Detector().IPWatcherTimer();
  EXPECT_TRUE(WasLogged("IP 已被改變, 嘗試抓取外部的位址.                "));
  EXPECT_EQ(ImageOf("a"), kImageUnderWay);
  EXPECT_EQ(ImageOf("b"), kImageNotTicked);
  EXPECT_EQ(Logged().back(), "正在檢查遠端 IP 位址.      ");
  // The fake client never answers the new check, so the label stays at "checking".
  EXPECT_EQ(c.AddressLabel(), "正在檢查...");
}

}  // namespace
}  // namespace zul::test
