/*
 * Drives the real main window and its controller through a fixture and checks what a user or a
 * second process would notice: window texts, log lines, opened pages, dialogs and stored settings.
 * Each test sets its stored values first, then opens the window, since opening is what reads them.
 * Code that blocks in a modal dialog is handled by steps queued with WhenShown before the blocking
 * call, and message boxes by an answer set in advance. Effects that arrive through the event loop
 * are awaited with the QTRY macros, the others are compared at once.
 */
#include "desktop/main_window.h"

#include "desktop/log_view.h"
#include "desktop/message_box.h"
#include "desktop/options_dialog.h"
#include "desktop/splash_screen.h"
#include "desktop/user_dialog.h"
#include "desktop/zul_controller.h"
#include "engine/main_window.h"
#include "engine/zul_globals.h"
#include "foundation/constants.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/window_identity.h"
#include "tests/gui/window_fixture.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

namespace zul::test {

// Qt Test runs the private slots in order of declaration and calls init and cleanup around each
// one, and around each data row where a slot has a _data partner.
class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  // Another process's synchronous send, answered by this thread's event loop.
  static intptr_t SendFromOtherThread(uint32_t message, intptr_t wParam, intptr_t lParam) {
    // Starts at a value no handler is expected to return, so a send that brings no answer cannot
    // pass for the 1 the tests compare with.
    intptr_t result = -1;
    std::atomic<bool> done{false};
    // The send waits for its answer, and the answer comes from this thread. Joining right away
    // would leave both threads waiting for each other, so this one pumps events until done is set.
    std::thread sender([&] {
      SendZulMessage(kMainWindowClass, kMainWindowCaption, message, wParam, lParam, &result);
      done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The result is written before done is set, so it is complete here. A std::thread that is
    // still joinable when it is destroyed would end the program.
    sender.join();
    return result;
  }

  // Nothing went to the server: no host-list request and no address check was logged.
  bool NothingRequested() const {
    // Looks for two traces, because a request can show in either one: the host-list line in the
    // log, and a lookup that is still busy.
    const std::string log = f_.sandbox->LogText();
    return log.find("取回主機") == std::string::npos && !f_.controller->HostLookup->IsBusy();
  }

  // One fixture serves the whole test object, so whatever a test leaves in it has to be undone by
  // cleanup.
  WindowFixture f_;

 private slots:
  void init() { f_.Prepare(); }
  void cleanup() {
    // An answer that no message box has used would otherwise be waiting for the first box of a
    // later test.
    MessageBox::SetNextAnswer(QMessageBox::NoButton);
    f_.Release();
  }

  // --- identity and window messages

  void carriesTheIdentityWhileItExists() {
    {
      // Built by hand rather than by the fixture, so that the two scopes decide the lifetimes. The
      // global MainWindow is set as soon as the controller exists, before there is a window; the
      // findable identity lasts only as long as the window, and MainWindow is null again once the
      // controller is gone.
      TZulController controller;
      QVERIFY(MainWindow);
      {
        TZul window(controller);
        QCOMPARE(window.windowTitle(), QString("Tovira Zul v2.1.4"));
        QCOMPARE(window.objectName(), QString("TZul"));
        QVERIFY(window.IsListening());
        QVERIFY(FindZulWindow(kMainWindowClass, kMainWindowCaption));
      }
      QVERIFY(!FindZulWindow(kMainWindowClass, kMainWindowCaption));
    }
    QCOMPARE(MainWindow, nullptr);
  }

  void updateNowStartsOneUpdateRound() {
    TZul& window = f_.Open(false);
    TZulController& controller = *f_.controller;
    int rounds = 0;
    // The original handler is kept and called from the counting one, so the round really runs and
    // does its own switching off of the timer.
    auto round = controller.UpdateAll->OnTimer;
    controller.UpdateAll->OnTimer = [&] {
      ++rounds;
      round();
    };
    QVERIFY(!controller.UpdateAll->Enabled());
    QCOMPARE(window.HandleMessage(WM_ZUL_UPDATE_NOW, 0, 0), intptr_t{1});
    QVERIFY(controller.UpdateAll->Enabled());
    // The message only arms the timer and returns; the round itself comes from the event loop
    // about a millisecond later. That is why the count is awaited while the return value is
    // compared directly.
    QCOMPARE(controller.UpdateAll->Interval(), 1);
    QTRY_COMPARE(rounds, 1);
    QVERIFY(!controller.UpdateAll->Enabled());
    QCOMPARE(controller.UpdateAll->Tag, 1);

    // The same through the window identity, as a second copy sends it.
    QCOMPARE(SendFromOtherThread(WM_ZUL_UPDATE_NOW, 0, 0), intptr_t{1});
    QTRY_COMPARE(rounds, 2);
    QVERIFY(!controller.UpdateAll->Enabled());  // so no third round can follow
  }

  void serviceNoticesReachLogAndLogView_data() {
    QTest::addColumn<int>("wParam");
    QTest::addColumn<int>("lParam");
    QTest::addColumn<QString>("expected");
    const QString started =
        "SERVICE: Started sucessfully.  Service will log to <font color=clGreen>%HOME%"
        "Service.log</font> and will not process updates while graphical version is running.";
    // Only wParam 1 with lParam 1 or 2 is a notice. The two last rows change one value each, to 0
    // and to 3, and their empty text means that nothing may be logged.
    QTest::newRow("started") << 1 << 1 << started;
    QTest::newRow("stopped") << 1 << 2 << QString("SERVICE: Stopped sucessfully.");
    QTest::newRow("wParam 0") << 0 << 1 << QString();
    QTest::newRow("lParam 3") << 1 << 3 << QString();
  }

  void serviceNoticesReachLogAndLogView() {
    QFETCH(int, wParam);
    QFETCH(int, lParam);
    QFETCH(QString, expected);
    // The data rows are made before the sandbox of the row exists.
    expected.replace("%HOME%", QString::fromStdString(LogDir(TLogOwner::Service)));
    f_.Open(false);
    auto* console = f_.Control<TLogView>("Console");
    const int before = console->MessageCount();
    // The text so far is cut off the front later, so lines written while the window opened cannot
    // satisfy the check.
    const std::string logged = f_.sandbox->LogText();
    // The answer is 1 for the ignored rows too, so the sender cannot tell from it whether a line
    // was written.
    QCOMPARE(SendFromOtherThread(WM_ZUL_SERVICE_NOTICE, wParam, lParam), intptr_t{1});
    const std::string added = f_.sandbox->LogText().substr(logged.size());
    if (expected.isEmpty()) {
      QCOMPARE(added, std::string());
      QCOMPARE(console->MessageCount(), before);
    } else {
      // The closing bracket before and the line end after pin down the whole text: extra words on
      // either side would make the search fail. The log file keeps the font markup, the view must
      // not show it.
      QVERIFY(added.find("] " + expected.toStdString() + "\r\n") != std::string::npos);
      QCOMPARE(console->MessageCount(), before + 1);
      // Messages count from 0, so the former count is the index of the new one: with 3 messages
      // before, the new one is number 3.
      QVERIFY(console->ShownText(before).contains("SERVICE: "));
      QVERIFY(!console->ShownText(before).contains("<font"));
    }
  }

  void closeMessageEndsTheApplication() {
    TZul& window = f_.Open();
    QVERIFY(!f_.controller->Terminating());
    QCOMPARE(SendFromOtherThread(WM_ZUL_CLOSE, 0, 0), intptr_t{1});
    // The sender gets its answer only after the handler has run, so the end of the program can be
    // checked without waiting.
    QVERIFY(f_.controller->Terminating());
    QVERIFY(window.Ended());
    QVERIFY(!window.isVisible());
  }


  // --- creation

  void textsAreExact_data() {
    // Spaces at the ends of the texts count. Labels 5 to 7 form one sentence cut into three, and
    // the spaces of the outer two keep the middle part apart.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::newRow("Label4") << "Label4"
                            << "更新用的帳號: ";
    QTest::newRow("Label1") << "Label1"
                            << "demo@example.com";
    QTest::newRow("Label5") << "Label5"
                            << "如要查詢錯誤 / 建議請 ";
    QTest::newRow("Label6") << "Label6"
                            << "按這裡";
    QTest::newRow("Label7") << "Label7"
                            << " 和填寫表格.";
    QTest::newRow("Label8") << "Label8"
                            << "請核選您希望被更新的主機, 核選後將立刻 ";
    QTest::newRow("Label9") << "Label9"
                            << "生效";
    QTest::newRow("Label10") << "Label10"
                             << ".";
    QTest::newRow("Label2") << "Label2"
                            << "更新的 IP: ";
    QTest::newRow("Label3") << "Label3"
                            << "";
    QTest::newRow("Button1") << "Button1"
                             << "編輯(&E)";
    QTest::newRow("Button2") << "Button2"
                             << "選項(&O)";
  }

  void textsAreExact() {
    QFETCH(QString, control);
    QFETCH(QString, text);
    f_.Open(false);
    QObject* widget = f_.Control<QWidget>(control.toLatin1().constData());
    // Labels and buttons share no text method in Qt, but both have a text property, so one read
    // serves every row. For the buttons it includes the ampersand that marks the shortcut key.
    QCOMPARE(widget->property("text").toString(), text);
  }

  void hintsAndMenuCaptionsAreExact() {
    f_.Open(false);
    // The hint ends both of its lines with 14 spaces and separates them with a carriage return and
    // a line feed; the comparison is exact about each of these.
    QCOMPARE(f_.Control<QLabel>("Label3")->toolTip(),
             QString("內部 IP: 使用本地 IP 更新.") + QString(14, ' ') + "\r\n" +
                 "NAT/Router/Proxy IP: 使用來自分享或 NAT 裝置更新的 IP." + QString(14, ' '));
    QCOMPARE(f_.Control<QLabel>("Label6")->toolTip(),
             QString("可開啟 http://www.tovira.com/zul/win20b-bugs.php"));
    QCOMPARE(f_.Control<QWidget>("Button1")->toolTip(), QString("可編輯電子郵件和密碼."));
    QCOMPARE(f_.Control<QWidget>("SpeedButton3")->toolTip(), QString("線上說明"));
    const std::pair<const char*, const char*> entries[] = {
        {"UpdateNow1", "現在更新已檢查的主機與群組(&U)"},
        {"RefreshHostList1", "重新整理主機清單(&R)"},
        {"ManageHostList1", "管理主機清單(&M)"},
        {"CheckAllItems1", "核選所有項目(&A)"},
        {"UncheckAllItems1", "不核選所有項目(&A)"},
        {"Clear1", "清除"},
        {"CopyIPtoclipboard1", "複製 IP 位址到剪貼簿(&C)"},
    };
    for (const auto& [name, caption] : entries)
      QCOMPARE(f_.Control<QAction>(name)->text(), QString(caption));
    QCOMPARE(f_.Control<QAction>("UpdateNow1")->toolTip(),
             QString("檢查您目前的 IP 項目來更新 DNS 伺服器(通常不需要)."));
    QCOMPARE(f_.Control<QAction>("RefreshHostList1")->toolTip(),
             QString("重新整理這個登錄可用的主機清單 (在啟始時將會自動地完成)."));
  }

  void startsTheAddressCheckOnceTheLoopRuns() {
    TZul& window = f_.Open(false, true);
    // Opening only arms Startup. It goes off when the event loop runs, which the first QTRY makes
    // happen, and the log line of the address check follows from there.
    QVERIFY(window.Startup->Enabled());
    QVERIFY(!window.windowIcon().isNull());
    QTRY_VERIFY(!window.Startup->Enabled());
    QTRY_VERIFY(f_.sandbox->LogText().find("正在檢查遠端 IP 位址.") != std::string::npos);
  }

  // The splash comes first, then the account prompt; giving up there ends the program before
  // anything is sent, with the empty tray password stored as one zero byte.
  void firstStartAsksForTheAccountAfterTheSplash_data() {
    QTest::addColumn<bool>("giveUp");
    QTest::newRow("cancel, then yes") << true;
    QTest::newRow("cancel, no, then ok") << false;
  }

  void firstStartAsksForTheAccountAfterTheSplash() {
    QFETCH(bool, giveUp);
    // A missing DisplaySplash value together with an empty user name is what makes this a first
    // start.
    Globals->Registry.DeleteValue("DisplaySplash");
    Globals->SetUsername("");
    QStringList shown;
    // Both steps are queued before the window opens, because opening blocks in the dialogs. The
    // one for TUser keeps polling while the splash is up, since the cast to its type fails until
    // the account prompt is the active modal window.
    WhenShown<TSplashScreen>([&](TSplashScreen* splash) {
      shown << "splash";
      splash->accept();
    });
    WhenShown<TUser>([&](TUser* dialog) {
      shown << "account";
      // The answer has to be in place before the rejection, which is what brings up the question
      // whether to give up.
      MessageBox::SetNextAnswer(giveUp ? QMessageBox::Yes : QMessageBox::No);
      dialog->reject();
      if (giveUp) return;
      // Queued only after the first prompt was rejected, so it meets the prompt that follows.
      // Answering No must bring the user back here, and the typed name then ends up in Label1.
      WhenShown<TUser>([&](TUser* again) {
        shown << "account";
        QTest::keyClicks(Child<QLineEdit>(again, "Edit1"), "me@example.com");
        QTest::keyClicks(Child<QLineEdit>(again, "Edit2"), "secret");
        again->accept();
      });
    });
    TZul& window = f_.Open(false, true);
    QCOMPARE(window.Ended(), giveUp);
    const QStringList expected =
        giveUp ? QStringList{"splash", "account"} : QStringList{"splash", "account", "account"};
    QCOMPARE(shown, expected);
    // The length is given explicitly because a string built from a literal would stop at the zero
    // byte and come out empty.
    QCOMPARE(Globals->ReadProtected("TrayPassword").Text(), std::string(1, '\0'));
    QCOMPARE(window.Startup->Enabled(), !giveUp);
    QCOMPARE(f_.Control<QLabel>("Label1")->text(), giveUp ? QString() : "me@example.com");
    QVERIFY(NothingRequested());
  }

  void retiredVersionWarnsRemovesTheServiceAndEnds() {
    // The flag carries the version in its name, and it is read while the window opens. The unit
    // file must exist beforehand, or its absence at the end would prove nothing.
    Globals->Registry.WriteBool("Expiredv2.1.4", true);
    const std::string unit = std::string(getenv("ZUL_SYSTEMD_DIR")) + "/ToviraZulService.service";
    QVERIFY(CreateNewFile(unit, "[Service]\n"));
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    TZul& window = f_.Open(false);
    QVERIFY(window.Ended());
    QCOMPARE(MessageBox::LastText(), f_.controller->ExpiredText());
    QVERIFY(!FileExists(unit));
    QVERIFY(!window.Startup->Enabled());
  }

  // --- closing and geometry

  void closeButtonMinimisesAndKeepsThePlace() {
    TZul& window = f_.Open();
    // Place and size are changed from what the window opened with, so the stored numbers must come
    // from the closing and not from the start.
    window.move(40, 30);
    window.resize(window.width() + 20, window.height() + 40);
    QTRY_COMPARE(window.pos(), QPoint(40, 30));
    // The refused close still saves the geometry; only the window state changes, and the program
    // goes on.
    QVERIFY(!window.close());
    QVERIFY(window.isVisible());
    QTRY_VERIFY(window.isMinimized());
    QCOMPARE(ZulGlobals->ZulLeft(), 40);
    QCOMPARE(ZulGlobals->ZulTop(), 30);
    QCOMPARE(ZulGlobals->ZulWidth(), window.width());
    QCOMPARE(ZulGlobals->ZulHeight(), window.height());
    // The stored splitter value is the height of the log panel, not a position of the bar.
    QCOMPARE(ZulGlobals->ZulSplitter(-1), f_.Control<QWidget>("Panel3")->height());

    window.AllowClose = true;
    QVERIFY(window.close());
  }

  void storedPlaceSizeAndLogHeightComeBack() {
    // The size must not be below the window's minimum, since Qt would enlarge it and the
    // comparison would fail. The height of 170 likewise has to leave the list its rows above the
    // bar.
    ZulGlobals->SetZulLeft(25);
    ZulGlobals->SetZulTop(35);
    ZulGlobals->SetZulWidth(450);
    ZulGlobals->SetZulHeight(520);
    ZulGlobals->SetZulSplitter(170);
    TZul& window = f_.Open(true, true);
    QTRY_VERIFY(!window.Startup->Enabled());
    QTRY_COMPARE(window.pos(), QPoint(25, 35));
    QCOMPARE(window.size(), QSize(450, 520));
    QTRY_COMPARE(f_.Control<QWidget>("Panel3")->height(), 170);
  }

  // --- the account button

  void accountOkSendsOnlyWhatChanged_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("sent");
    QTest::newRow("unchanged") << "demo" << false;
    QTest::newRow("password changed") << "demo2" << true;
  }

  void accountOkSendsOnlyWhatChanged() {
    QFETCH(QString, password);
    QFETCH(bool, sent);
    TZul& window = f_.Open(false);
    // Gives the list rows to lose: a changed password drops them for a new request, leaving only
    // the headers, while an unchanged account keeps them.
    f_.LoadRows("office,pc1|laptop|");
    std::string filled;
    WhenShown<TUser>([&](TUser* dialog) {
      filled = dialog->Username() + "/" + dialog->Password();
      // AccountDialog points to the prompt only while it is open; after the click it must be null
      // again.
      QVERIFY(window.AccountDialog == dialog);
      auto* edit = Child<QLineEdit>(dialog, "Edit2");
      edit->setText(password);
      dialog->accept();
    });
    // Does not return until the dialog has closed, so the step above has finished by the next
    // line.
    QTest::mouseClick(f_.Control<QAbstractButton>("Button1"), Qt::LeftButton);
    QCOMPARE(filled, std::string("demo@example.com/demo"));
    QCOMPARE(window.AccountDialog, nullptr);
    QCOMPARE(Globals->Password().Text(), password.toStdString());
    QCOMPARE(f_.controller->HostList().OnlyHeaders(), sent);
    QCOMPARE(!NothingRequested(), sent);
  }

  // --- links, buttons and menu entries that open pages or ask for dialogs

  void linksAndButtonsActAsTheTableSays_data() {
    // The action is a kind and a name joined by a colon. The opened text is only the start of the
    // address, an options page of -1 means that no options dialog may come, and the last column
    // counts account prompts.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<int>("optionsPage");
    QTest::addColumn<int>("accountDialogs");
    QTest::newRow("EditHosts") << "link:EditHosts"
                               << "http://www.tovira.com/members/dns/?request=" << -1 << 0;
    QTest::newRow("ManageHostList1") << "entry:ManageHostList1"
                                     << "http://www.tovira.com/members/dns/?request=" << -1 << 0;
    // A near miss of EditHosts, one letter short, must do nothing at all.
    QTest::newRow("unknown") << "link:edithost"
                             << "" << -1 << 0;
    QTest::newRow("tos") << "link:tos"
                         << "http://www.tovira.com/tos.php" << -1 << 0;
    QTest::newRow("options") << "link:Options"
                             << "" << 0 << 0;
    QTest::newRow("schedulingoptions") << "link:schedulingoptions"
                                       << "" << 2 << 0;
    QTest::newRow("Button2") << "click:Button2"
                             << "" << 0 << 0;
    QTest::newRow("editpassword") << "link:editpassword"
                                  << "" << -1 << 1;
    QTest::newRow("Label6") << "click:Label6"
                            << "http://www.tovira.com/zul/win20b-bugs.php" << -1 << 0;
    QTest::newRow("SpeedButton3") << "click:SpeedButton3"
                                  << "http://www.tovira.com/zul/help/" << -1 << 0;
  }

  void linksAndButtonsActAsTheTableSays() {
    QFETCH(QString, action);
    QFETCH(QString, opened);
    QFETCH(int, optionsPage);
    QFETCH(int, accountDialogs);
    TZul& window = f_.Open();
    std::vector<int> optionsPages;
    // A queued step reschedules itself until its dialog appears, so one is set up only for rows
    // that expect the dialog. Otherwise it would go on polling into later rows and refer to
    // variables that no longer exist.
    if (optionsPage >= 0) {
      WhenShown<TOptions>([&](TOptions* dialog) {
        optionsPages.push_back(Child<QTabWidget>(dialog, "PageControl1")->currentIndex());
        dialog->reject();
      });
    }
    int dialogs = 0;
    if (accountDialogs) {
      WhenShown<TUser>([&](TUser* dialog) {
        ++dialogs;
        dialog->reject();
      });
    }
    auto* console = f_.Control<TLogView>("Console");
    const int linesBefore = console->MessageCount();
    // For example, link:EditHosts splits into the kind link and the name EditHosts.
    const QString kind = action.section(':', 0, 0);
    const QByteArray name = action.section(':', 1).toLatin1();
    if (kind == "link") {
      // Raises the log view's own signal, so no line with that link has to be shown and clicked.
      emit console->Link(QString(name), QString(), QString());
    } else if (kind == "entry") {
      f_.Control<QAction>(name.constData())->trigger();
    } else {
      QTest::mouseClick(f_.Control<QWidget>(name.constData()), Qt::LeftButton);
    }
    // The dialogs may open from the event loop after the action has returned, hence the waiting.
    QTRY_COMPARE(dialogs, accountDialogs);
    if (opened.isEmpty()) {
      QCOMPARE(f_.opened.size(), std::size_t{0});
    } else {
      QCOMPARE(f_.opened.size(), std::size_t{1});
      QVERIFY2(QString::fromStdString(f_.opened[0]).startsWith(opened), f_.opened[0].c_str());
    }
    QTRY_COMPARE(optionsPages.size(), std::size_t{optionsPage < 0 ? 0u : 1u});
    if (optionsPage >= 0) QCOMPARE(optionsPages[0], optionsPage);
    // Holds for the row that opened page 2 as well, so a later plain click on the button starts
    // from the first page again.
    QCOMPARE(window.Button2Tag, 0);
    // Only the member page adds its line to the log view.
    QCOMPARE(console->MessageCount() - linesBefore, opened.contains("members") ? 1 : 0);
  }

  void logMenuClearsAndAddressMenuCopies() {
    f_.Open(false);
    auto* console = f_.Control<TLogView>("Console");
    // Something must be there to clear, or a count of 0 would prove nothing.
    ZulGlobals->LogEvent("a line");
    QVERIFY(console->MessageCount() > 0);
    f_.Control<QAction>("Clear1")->trigger();
    QCOMPARE(console->MessageCount(), 0);
    ZulGlobals->CurrentAddress = "192.0.2.10";
    f_.Control<QAction>("CopyIPtoclipboard1")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("192.0.2.10"));
  }

  void eachMenuOpensOverItsControls_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("menu");
    QTest::newRow("list") << "ListView1" << "PopupMenu1";
    QTest::newRow("log") << "Console" << "PopupMenu3";
    QTest::newRow("address caption") << "Label2" << "PopupMenu4";
    QTest::newRow("address") << "Label3" << "PopupMenu4";
  }

  void eachMenuOpensOverItsControls() {
    QFETCH(QString, control);
    QFETCH(QString, menu);
    f_.Open();
    QWidget* widget = f_.Control<QWidget>(control.toLatin1().constData());
    // In a scroll area the mouse events go to the viewport, not to the frame around it. Sending to
    // the outer widget would miss the real path and shift the expected position.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) widget = area->viewport();
    auto* popup = f_.Control<QMenu>(menu.toLatin1().constData());
    const QPoint point(5, 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, widget->mapToGlobal(point));
    QApplication::sendEvent(widget, &event);
    // The menu has to open without blocking: if the handler ran it in its own loop, sendEvent
    // would not return until the menu was closed.
    QTRY_VERIFY(popup->isVisible());
    QCOMPARE(popup->pos(), widget->mapToGlobal(point));
    // An open popup grabs mouse and keyboard input, so it is closed before the next row.
    popup->hide();
  }

  void editButtonsFollowTheController() {
    f_.Open(false);
    MainWindow->DisableEditButtons();
    QVERIFY(!f_.Control<QWidget>("Button1")->isEnabled());
    QVERIFY(!f_.Control<QWidget>("Button2")->isEnabled());
    // Called directly, so the buttons come back without any waiting.
    f_.controller->EnableEditTimerTimer();
    QVERIFY(f_.Control<QWidget>("Button1")->isEnabled());
    QVERIFY(f_.Control<QWidget>("Button2")->isEnabled());
  }
};

}  // namespace zul::test

// The class with Q_OBJECT lives in a source file, not a header, so its moc output has to be
// included after this line.
QTEST_MAIN(zul::test::MainWindowTest)
#include "main_window_test.moc"
