/*
 * Checks how the main window hides, comes back and ends, by way of the tray icon, the tray
 * password and the end of the session. Each test opens the window through the fixture, calls its
 * handlers directly and then looks at the window, the tray icon and the stored settings. Dialogs
 * run their own event loop inside the handler that opens them, so their answers are registered
 * before that handler is called. A stored window position tells an orderly exit from one that
 * saves nothing.
 */
#include "desktop/tray_icon.h"

#include "desktop/main_window.h"
#include "desktop/message_box.h"
#include "desktop/password_dialog.h"
#include "desktop/user_dialog.h"
#include "desktop/zul_controller.h"
#include "engine/zul_globals.h"
#include "foundation/constants.h"
#include "foundation/globals.h"
#include "tests/gui/window_fixture.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <csignal>
#include <cstring>

namespace zul::test {

// The tray, the hidden state and the tray password. The offscreen platform has no tray, so the
// tray path runs with TTrayIcon::SetAvailableForTest(true).
class TrayTest : public QObject {
  Q_OBJECT

  WindowFixture f_;

  // Prepares the answer to the next password dialog without opening it, so it comes before
  // Show1Click(). The values are captured by copy because the step runs after this function has
  // returned.
  void TypePassword(const QString& text, bool ok) {
    WhenShown<TPassword>([text, ok](TPassword* dialog) {
      dialog->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(text);
      ok ? dialog->accept() : dialog->reject();
    });
  }

 private slots:
  void init() {
    f_.Prepare();
    // Set again for each test, since one of them switches the tray off.
    TTrayIcon::SetAvailableForTest(true);
  }
  void cleanup() { f_.Release(); }

  void menuHasItsEntriesAndFollowsTheHint() {
    TZul& window = f_.Open();
    QMenu* menu = window.TrayIcon->PopupMenu2;
    QStringList captions;
    for (QAction* action : menu->actions()) captions << action->text();
    // The empty captions are the separators, which are actions without text.
    QCOMPARE(captions, QStringList({"顯示(&S)", "隱藏(&H)", "", "關於(&A)", "", "結束(&X)"}));
    QCOMPARE(menu->defaultAction()->objectName(), QStringLiteral("Show1"));
    QCOMPARE(window.TrayIcon->Hint(), QString::fromUtf8(kMainWindowCaption));
    emit f_.controller->TrayHintChanged(QStringLiteral("Tovira Zul v2.1.4: 1.2.3.4"));
    QCOMPARE(window.TrayIcon->Hint(), QStringLiteral("Tovira Zul v2.1.4: 1.2.3.4"));
  }

  void closingHidesToTheTrayOrMinimisesWithoutOne() {
    TZul& window = f_.Open();
    // A false result means that the window refused the close event; it hides instead and stores
    // the hidden state.
    QVERIFY(!window.close());
    QVERIFY(!window.isVisible());
    QVERIFY(Globals->ReadBool(Setting::Hidden));
    window.Show1Click();
    QVERIFY(window.isVisible());
    QVERIFY(!Globals->ReadBool(Setting::Hidden));

    // With no tray there would be no icon to bring a hidden window back, so it is minimised. Qt
    // still counts a minimised window as visible, and the state may arrive later through the event
    // loop, hence the retrying check.
    TTrayIcon::SetAvailableForTest(false);
    window.Hide1Click();
    QVERIFY(window.isVisible());
    QTRY_VERIFY(window.isMinimized());
    QVERIFY(Globals->ReadBool(Setting::Hidden));
  }

  void flashingAlternatesWhileHiddenAndStopsWhenShown() {
    TZul& window = f_.Open();
    TTrayIcon& tray = *window.TrayIcon;
    window.MinimizeApplication();
    tray.FlashTray(8);
    QVERIFY(tray.FlashTrayTimer().Enabled());
    QCOMPARE(tray.FlashTrayTimer().Interval(), 650);
    // The timer's handler is called by hand, so the test does not wait for 650 ms ticks.
    // FlashShown goes 8, -1, 8 while the window is hidden; the first tick after it is restored
    // stops the timer and puts back -1.
    tray.FlashTrayTimerTimer();
    QCOMPARE(tray.FlashShown, 8);
    tray.FlashTrayTimerTimer();
    QCOMPARE(tray.FlashShown, -1);
    tray.FlashTrayTimerTimer();
    QCOMPARE(tray.FlashShown, 8);
    window.RestoreApplication();
    tray.FlashTrayTimerTimer();
    QVERIFY(!tray.FlashTrayTimer().Enabled());
    QCOMPARE(tray.FlashShown, -1);
  }

  void trayPasswordGuardsTheHiddenWindow() {
    f_.Open(false);
    TZul& window = *f_.window;
    f_.controller->WriteTrayPassword("Secret");
    // With the hidden state off, the password alone can be what keeps the window from showing at
    // the start.
    Globals->WriteBool(Setting::Hidden, false);
    window.ShowAtStart();
    QVERIFY(!window.isVisible());

    // Differs from the password only in the case of its first letter. The message box answer is
    // set beforehand because the box appears inside Show1Click(), before the test gets control
    // back.
    TypePassword(QStringLiteral("secret"), true);
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    window.Show1Click();
    QCOMPARE(MessageBox::LastText(), std::string("密碼不正確, 請再重新輸入一次.      "));
    QVERIFY(!window.isVisible());
    QVERIFY(!window.PasswordDialog);

    // The right text with a cancelled dialog must not open the window either.
    TypePassword(QStringLiteral("Secret"), false);
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    window.Show1Click();
    QVERIFY(!window.isVisible());
    // Takes back the prepared answer before the attempt that succeeds.
    MessageBox::SetNextAnswer(QMessageBox::NoButton);

    TypePassword(QStringLiteral("Secret"), true);
    window.Show1Click();
    QVERIFY(window.isVisible());
  }

  void showWhileTheAccountDialogIsOpenBringsItForward() {
    TZul& window = f_.Open();
    f_.controller->WriteTrayPassword("Secret");
    window.MinimizeApplication();
    // Counts the password dialogs from here to the end of the test. Show1Click() runs while the
    // account dialog is open, so it must neither ask for the password nor show the window.
    ShowCounter<TPassword> asked;
    WhenShown<TUser>([&window](TUser* dialog) {
      window.Show1Click();
      dialog->reject();
    });
    window.Button1Click();
    QCOMPARE(asked.count, 0);
    QVERIFY(!window.isVisible());
  }

  void missingTrayPasswordWipesTheAccount() {
    TZul& window = f_.Open();
    f_.LoadRows("1|a.example.com\r\n", "a.example.com");
    Globals->Registry.WriteString("Hosts", "1|a.example.com\r\n");
    // A missing value is not the same as an empty password. StartsHidden() answers it by clearing
    // the user name, the password, the host rows and their ticks, and then stores an empty tray
    // password.
    Globals->Registry.DeleteValue("TrayPassword");
    QVERIFY(!f_.controller->StartsHidden());
    QCOMPARE(Globals->Username(), std::string());
    QCOMPARE(Globals->Password().Text(), std::string());
    QCOMPARE(Globals->Registry.ReadString("Hosts"), std::string());
    QCOMPARE(Globals->Registry.ReadString("Checked"), std::string());
    QVERIFY(Globals->Exists(Setting::TrayPassword));
    QCOMPARE(f_.controller->ReadTrayPassword(), std::string());
    QVERIFY(window.isVisible());
  }

  void exitSavesThePlaceAndEnds() {
    TZul& window = f_.Open();
    window.LogExit1Click();
    QVERIFY(window.Ended());
    QVERIFY(Globals->Exists(Setting::ZulTop));
  }

  // The window system's end of the session and the stop signals end a hidden program as its
  // Exit entry does; its place is saved.
  void endOfSessionSavesThePlaceAndEnds_data() {
    // 0 is no signal number, so it can stand for the row that sends a quit event.
    QTest::addColumn<int>("signal");
    QTest::newRow("quit event") << 0;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
      QTest::newRow(strsignal(signal)) << signal;
    }
  }
  void endOfSessionSavesThePlaceAndEnds() {
    QFETCH(int, signal);
    TZul& window = f_.Open();
    window.MinimizeApplication();
    if (signal == 0) {
      QEvent quit(QEvent::Quit);
      QCoreApplication::sendEvent(qApp, &quit);
    } else {
      // By default these signals end the process, so the test gets past this line only if the
      // program handles them. The handling may finish in the event loop, hence the retrying check
      // below.
      raise(signal);
    }
    QTRY_VERIFY(window.Ended());
    QVERIFY(Globals->Exists(Setting::ZulTop));
  }

  // Once the session manager has asked, closing the window ends the program instead of hiding.
  void closingAfterTheEndOfSessionQueryEnds() {
    TZul& window = f_.Open();
    // Without this call close() would only hide the window, as
    // closingHidesToTheTrayOrMinimisesWithoutOne() shows.
    window.WMQueryEndSession();
    window.close();
    QVERIFY(window.Ended());
    QVERIFY(Globals->Exists(Setting::ZulTop));
  }

  // Last: it ends the application inside the dialog's loop, after which no loop runs.
  void closeMessageClosesTheDialogsAndSavesNothing() {
    TZul& window = f_.Open();
    window.MinimizeApplication();
    f_.controller->WriteTrayPassword("Secret");
    // The password is set only to get a dialog on screen; the message then arrives while
    // Show1Click() is still waiting in its loop. Qt Test runs the slots in the order of their
    // declaration, so new tests belong above this one.
    WhenShown<TPassword>([&window](TPassword*) { window.HandleMessage(WM_ZUL_CLOSE, 0, 0); });
    window.Show1Click();
    QVERIFY(window.Ended());
    QVERIFY(!Globals->Exists(Setting::ZulTop));
  }
};

}  // namespace zul::test

QTEST_MAIN(zul::test::TrayTest)
#include "tray_test.moc"
