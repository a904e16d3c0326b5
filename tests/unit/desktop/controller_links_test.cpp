/*
 * Checks what follows when the user clicks a link in the log view or changes the account.
 * ConsoleLink takes the name of the link and opens a page, asks for a dialog through a signal, or
 * sends a new list request. The fixture records URLs in opened and signals in seen, while the
 * requests stay in the fake client's sent list until the test completes them.
 */
#include "tests/unit/desktop/controller_fixture.h"

namespace zul::test {
namespace {

// Goes through the link names one after another and relies on running totals, so the order of the
// calls matters to the counts below.
TEST_F(FakeServerControllerTest, LinksOpenPagesAskForDialogsOrFetchTheList) {
  Globals->SetPassword("p@ss");
  const std::string hostsEdited =
      "一旦您已經完成編輯您的主機, 請按" + Blanks(17) +
      "<a name=\"refreshhosts\" hint=\"按這裡可以重新整理您的主機清單, 並取回您最近的主機清單." +
      Blanks(19) + "\">這裡</a> 重新整理上方的主機清單." + Blanks(3);
  TZulController& c = Controller();

  // The links in the texts spell this name "edithosts"; the mixed case here shows that case does
  // not matter.
  c.ConsoleLink("EditHosts");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].rfind("http://www.tovira.com/members/dns/?request=", 0), 0u) << opened[0];
  EXPECT_EQ(ScrambledQuery(opened[0]), "username=demo@example.com&password=p%40ss");
  EXPECT_EQ(opened[0], c.MemberPageURL());
  // The hint on how to refresh the list goes to the log view alone.
  EXPECT_EQ(seen.viewLines, std::vector<std::string>{hostsEdited});
  EXPECT_FALSE(WasLogged(hostsEdited)) << "the log file gets no line of it";

  for (const char* name : {"toc", "TOS"}) c.ConsoleLink(name);
  c.ConsoleLink("email support");
  EXPECT_EQ(
      std::vector<std::string>(opened.begin() + 1, opened.end()),
      (std::vector<std::string>{"http://www.tovira.com/tos.php", "http://www.tovira.com/tos.php",
                                "mailto:support@tovira.com"}));

  c.ConsoleLink("editpassword");
  c.ConsoleLink("options");
  c.ConsoleLink("SchedulingOptions");
  c.ConsoleLink("unknown");
  EXPECT_EQ(seen.accountDialogs, 1);
  // Plain options ask for page 0, the scheduling link for page 2.
  EXPECT_EQ(seen.optionsPages, (std::vector<int>{0, 2}));
  // The members page, the terms page twice and the mail address; the dialogs and the unknown name
  // opened nothing.
  EXPECT_EQ(opened.size(), 4u);
  // Nothing has been fetched so far, so the single request below belongs to "refreshhosts".
  EXPECT_TRUE(HostLookup().sent.empty());

  c.ConsoleLink("refreshhosts");
  ASSERT_EQ(HostLookup().sent.size(), 1u);
  EXPECT_EQ(HostLookup().sent[0].URL.rfind("http://127.0.0.1:8245/list-hosts.php", 0), 0u);
}

// Each click flips the setting: the first goes to port 80 although UpdateServer names 8245, the
// second goes back to 8245.
TEST_F(FakeServerControllerTest, AltPortSwitchesThePortLogsWhyAndFetchesTheListAgain) {
  const std::string contact =
      " you may want to contact <a name=\"email support\" hint=\"Click here to e-mail Tovira "
      "Support Services\">support@tovira.com</a> for more help.";
  const struct {
    bool set;
    std::string line, url;
  } cases[] = {
      {true,
       "Alternate port option set.  Attempting to refresh hosts using port 80.  If this still "
       "does not work and you are connected to the internet," +
           contact,
       "http://127.0.0.1:80/list-hosts.php"},
      {false,
       "Alternate port option unset.  Attempting to refresh hosts using port 8245.  If this "
       "still does not work and you are connected to the internet," +
           contact,
       "http://127.0.0.1:8245/list-hosts.php"},
  };
  TZulController& c = Controller();
  for (const auto& k : cases) {
    // Stands for a retry still waiting; the click has to cancel it, as it sends a request of its
    // own.
    c.RetryHostLookupTimer->SetEnabled(true);
    c.ConsoleLink("altport");
    EXPECT_EQ(Globals->AltPort(), k.set);
    const std::vector<std::string> logged = Logged();
    ASSERT_GE(logged.size(), 2u);
    // The last line is the one the new request logs, so the reason stands just before it.
    EXPECT_EQ(logged[logged.size() - 2], k.line);
    EXPECT_FALSE(c.RetryHostLookupTimer->Enabled());
    EXPECT_EQ(HostLookup().sent.back().URL.rfind(k.url + "?request=", 0), 0u);
    // Finishes this request before the next click starts another.
    HostLookup().Complete("a|");
  }
}

// A change of name or password clears the rows, stops the watcher and the update retry, and asks
// for the list with the new account at once.
TEST_F(FakeServerControllerTest, AChangedAccountStartsAgainWithItsOwnList) {
  QStringList shown;
  TZulController& c = Controller();
  QObject::connect(&c, &TZulController::AccountChanged,
                   [&](const QString& name) { shown << name; });
  Globals->Registry.WriteString("Checked", "a|");
  c.LoadHosts("a|");
  c.ApplyChecked();
  c.Detector().SetAddressMode(false);
  c.RetryUpdateTimer->SetEnabled(true);

  // The same name and password count as no change: the result is false, and the three rows, two
  // headers and a, stay.
  EXPECT_FALSE(c.ChangeAccount("demo@example.com", "demo"));
  EXPECT_EQ(Rows().rowCount(), 3) << "the same account keeps its rows";
  EXPECT_TRUE(HostLookup().sent.empty());

  // The first change touches only the password and keeps the ticks; the second brings a new name,
  // whose hosts are not those the ticks were stored for.
  struct {
    std::string user, password, checked;
  } changes[] = {{"demo@example.com", "other", "a|"}, {"new@example.com", "other", ""}};
  for (const auto& k : changes) {
    SCOPED_TRACE(k.user + " " + k.password);
    // The change before this one emptied the rows and stopped the timers, so all of it is set up
    // again.
    c.LoadHosts("a|");
    c.ApplyChecked();
    c.Detector().SetAddressMode(false);
    c.RetryUpdateTimer->SetEnabled(true);
    const std::size_t requests = HostLookup().sent.size();
    EXPECT_TRUE(c.ChangeAccount(k.user, k.password));
    EXPECT_TRUE(Rows().OnlyHeaders());
    EXPECT_FALSE(c.Detector().ExternalIPWatcher->Enabled());
    EXPECT_FALSE(c.RetryUpdateTimer->Enabled());
    EXPECT_EQ(Globals->Username(), k.user);
    EXPECT_EQ(Globals->Password().Text(), k.password);
    EXPECT_EQ(Stored("Checked"), k.checked) << "a new name forgets the ticks";
    ASSERT_EQ(HostLookup().sent.size(), requests + 1);
    EXPECT_EQ(ScrambledQuery(HostLookup().sent.back().URL),
              "email=" + k.user + "&pass=" + k.password);
    HostLookup().Complete("a|");
  }
  // One signal for each real change, the password change included, and none for the call that
  // changed nothing.
  EXPECT_EQ(shown, QStringList({"demo@example.com", "new@example.com"}));
}

// The address comes from the WebSite setting, so a stored value has to show up in the text.
TEST_F(FakeServerControllerTest, RetirementMessageNamesTheVersionAndTheWebSite) {
  Globals->Registry.WriteString("WebSite", "www.example.org");
  EXPECT_EQ(Controller().ExpiredText(),
            "這個版本     (v2.1.4) Tovira Zul 已經期滿.          \r\n請連線至 www.example.org "
            "下載這個程式的一個最新的版本.                 \r\n按【確定】離開.  ");
}

}  // namespace
}  // namespace zul::test
