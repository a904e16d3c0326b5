/*
 * Drives the desktop dialogs with clicks and key presses and checks their texts, layout, results
 * and stored settings. Qt Test calls init and cleanup around each test function and each data row,
 * so each run has a new sandbox and an empty opened_; the replaced URL opener records a clicked
 * link there. A function ending in _data supplies the rows for the function of the same name.
 * Where a call blocks in a dialog's own event loop, a WhenShown handler set up beforehand plays
 * the user.
 */
#include "desktop/about_box.h"
#include "desktop/first_account.h"
#include "desktop/link_label.h"
#include "desktop/message_box.h"
#include "desktop/password_dialog.h"
#include "desktop/splash_screen.h"
#include "desktop/task_editor.h"
#include "desktop/url_launcher.h"
#include "desktop/user_dialog.h"
#include "platform/timer.h"
#include "tests/gui/gui_sandbox.h"
#include "tests/gui/modal_steps.h"
#include "tests/gui/text_fit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zul::test {
namespace {

// A name not listed here gives a TAbout, so a new dialog needs its own line as well as its rows;
// otherwise those rows would test the about box.
std::unique_ptr<QDialog> MakeDialog(const QString& name) {
  if (name == "TUser") return std::make_unique<TUser>();
  if (name == "TPassword") return std::make_unique<TPassword>();
  if (name == "TSplashScreen") return std::make_unique<TSplashScreen>();
  if (name == "TTaskEditor") return std::make_unique<TTaskEditor>(nullptr);
  return std::make_unique<TAbout>();
}

void AddDialogRows() {
  QTest::addColumn<QString>("dialog");
  for (const char* name : {"TUser", "TPassword", "TSplashScreen", "TAbout", "TTaskEditor"}) {
    QTest::newRow(name) << QString(name);
  }
}

}  // namespace

// Qt Test finds its functions among the private slots, so a new test has to be declared in that
// section to run at all.
class DialogsTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<GuiSandbox> sandbox_;
  // The addresses that dialogs asked to open since the last init, in click order.
  std::vector<std::string> opened_;

 private slots:
  void init() {
    sandbox_ = std::make_unique<GuiSandbox>();
    opened_.clear();
    SetUrlOpener([this](const std::string& url) { opened_.push_back(url); });
  }

  void cleanup() {
    // Takes out the lambda, which holds a pointer to this test object.
    SetUrlOpener({});
    sandbox_.reset();
  }

  // --- every dialog

  void textsAreExact_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("control");  // empty: the window's caption
    QTest::addColumn<QString>("expected");
    QTest::newRow("account caption") << "TUser"
                                     << ""
                                     << "Tovira Zul";
    // Blanks at either end of an expected text count, since the comparison is exact. Here they
    // separate the words from the link label that stands between Label7 and Label10.
    QTest::newRow("sign-up start") << "TUser"
                                   << "Label7"
                                   << "沒有問題, ";
    QTest::newRow("sign-up end") << "TUser"
                                 << "Label10"
                                 << " 連線至免費註冊網頁!";
    QTest::newRow("forgotten end") << "TUser"
                                   << "Label9"
                                   << " 將會用電子郵件補寄給您!";
    // The & marks the shortcut letter and is part of what text() returns, so a changed shortcut
    // fails the row too.
    QTest::newRow("account OK") << "TUser"
                                << "Button1"
                                << "確定(&O)";
    QTest::newRow("account Cancel") << "TUser"
                                    << "Button2"
                                    << "取消(&C)";
    QTest::newRow("tray prompt") << "TPassword"
                                 << "Label1"
                                 << "輸入密碼才能開啟 Tovira Zul 介面視窗.";
    QTest::newRow("splash tick") << "TSplashScreen"
                                 << "Label2"
                                 << "不要再顯示宣示畫面          ";
    QTest::newRow("about caption") << "TAbout"
                                   << ""
                                   << "About Tovira Zul v2.1.4";
    QTest::newRow("about title") << "TAbout"
                                 << "Label1"
                                 << "Zul v2.1.4";
    // The two empty cells mean different things: the first picks the window's caption, the second
    // says that this caption is empty.
    QTest::newRow("task editor caption") << "TTaskEditor"
                                         << ""
                                         << "";
    QTest::newRow("task name hint") << "TTaskEditor"
                                    << "Edit1 hint"
                                    << "這是為您自己的參考.";
    QTest::newRow("task verb hint") << "TTaskEditor"
                                    << "ComboBox1 hint"
                                    << "這將會影響指令如何執行. \n"
                                       "您已經安裝不同程式可能允許您使用不同的數值.";
    QTest::newRow("task explanation")
        << "TTaskEditor"
        << "Label3"
        << "指令將會被執行.  %IP 將會與您目前的 IP 位址一起替換.  這檔案也能像聲音來播放.  "
           "指令應該引用在它周圍, 與快速鍵之後.  使用 【測試】來確定您已正確地安裝工作.";
    QTest::newRow("task service box") << "TTaskEditor"
                                      << "CheckBox1"
                                      << "允許工作執行於服務模式.";
    QTest::newRow("task browse") << "TTaskEditor"
                                 << "Button3"
                                 << "瀏覽(&B)...";
    QTest::newRow("task test") << "TTaskEditor"
                               << "Button4"
                               << "測試(&T)";
  }

  // The control column has three forms: empty for the window's caption, a name followed by " hint"
  // for that control's tool tip, and a plain name for the text of a label or button.
  void textsAreExact() {
    QFETCH(QString, dialog);
    QFETCH(QString, control);
    QFETCH(QString, expected);
    std::unique_ptr<QDialog> form = MakeDialog(dialog);
    QString text;
    if (control.isEmpty()) {
      text = form->windowTitle();
    } else if (control.endsWith(" hint")) {
      // chopped(5) removes the blank and the word, so "Edit1 hint" looks up Edit1.
      text = Child<QWidget>(form.get(), qPrintable(control.chopped(5)))->toolTip();
    } else if (auto* label = form->findChild<QLabel*>(control)) {
      text = label->text();
    } else {
      // Reached when no QLabel has the name; push buttons and check boxes are both
      // QAbstractButton, so one lookup serves them.
      text = Child<QAbstractButton>(form.get(), qPrintable(control))->text();
    }
    QCOMPARE(text.toStdString(), expected.toStdString());
  }

  void noTextIsClipped_data() { AddDialogRows(); }

  void noTextIsClipped() {
    QFETCH(QString, dialog);
    std::unique_ptr<QDialog> form = MakeDialog(dialog);
    form->show();
    // Sizes are settled only once the window is on screen, so measuring waits for that.
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // Comparing with an empty string, instead of testing a flag, makes a failure print what
    // ClippedText returned.
    QCOMPARE(ClippedText(form.get(), form.get()), QString());
  }

  void linksLookLikeLinks() {
    TLinkLabel link;
    link.setText("按這裡");
    QCOMPARE(link.cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(link.palette().color(QPalette::WindowText), QColor(Qt::blue));
    QVERIFY(!link.font().underline());
    // The hover is played by events sent straight to the label, so the result does not depend on
    // where the real pointer is.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&link, &enter);
    QVERIFY(link.font().underline());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&link, &leave);
    QVERIFY(!link.font().underline());
  }

  void passwordBoxesShowStars() {
    TUser account;
    TPassword tray;
    for (QLineEdit* box : {Child<QLineEdit>(&account, "Edit2"), Child<QLineEdit>(&tray, "Edit1")}) {
      QCOMPARE(box->echoMode(), QLineEdit::Password);
      // Password mode leaves the masking character to the style, so the star has to be asked for
      // separately, with the box passed along for a style that decides by widget.
      QCOMPARE(box->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, box),
               int('*'));
    }
  }

  // --- TUser

  void userOkNeedsBothBoxes_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("both empty") << ""
                                << "" << false;
    QTest::newRow("address only") << "me@example.com"
                                  << "" << false;
    QTest::newRow("password only") << ""
                                   << "x" << false;
    QTest::newRow("one password character") << "me@example.com"
                                            << "x" << true;
    // Blanks count as a password: three of them enable the button, so a trimmed test for emptiness
    // would fail this row.
    QTest::newRow("blank password") << "me@example.com"
                                    << "   " << true;
  }

  // Runs each row through typing and again through the setters, because the OK button has to
  // follow both ways of filling the boxes.
  void userOkNeedsBothBoxes() {
    QFETCH(QString, address);
    QFETCH(QString, password);
    QFETCH(bool, enabled);
    TUser typed;
    QTest::keyClicks(Child<QLineEdit>(&typed, "Edit1"), address);
    QTest::keyClicks(Child<QLineEdit>(&typed, "Edit2"), password);
    QCOMPARE(Child<QAbstractButton>(&typed, "Button1")->isEnabled(), enabled);

    TUser filled;
    filled.SetUsername(address.toStdString());
    filled.SetPassword(password.toStdString());
    QCOMPARE(Child<QAbstractButton>(&filled, "Button1")->isEnabled(), enabled);
    QCOMPARE(filled.Username(), address.toStdString());
    QCOMPARE(filled.Password(), password.toStdString());
  }

  void userLinksOpenSitePages_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("site");  // the WebSite setting; empty: not stored
    QTest::addColumn<QString>("url");
    QTest::newRow("sign-up") << "Label4"
                             << ""
                             << "http://www.tovira.com/newUser.php";
    QTest::newRow("forgotten password") << "Label6"
                                        << ""
                                        << "http://www.tovira.com/forgotPw.php";
    QTest::newRow("own site") << "Label4"
                              << "dns.example.test"
                              << "http://dns.example.test/newUser.php";
  }

  void userLinksOpenSitePages() {
    QFETCH(QString, link);
    QFETCH(QString, site);
    QFETCH(QString, url);
    // Written before the dialog is made, so the setting is in place whether it is read on
    // construction or on the click.
    if (!site.isEmpty()) Globals->Registry.WriteString("WebSite", site.toStdString());
    TUser dialog;
    dialog.show();
    QTest::mouseClick(Child<QLabel>(&dialog, qPrintable(link)), Qt::LeftButton);
    // Comparing the whole list also fails a click that opens nothing or opens the page twice.
    QCOMPARE(opened_, std::vector<std::string>{url.toStdString()});
  }

  void userLinkLinesContinueEachOther() {
    TUser dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Neighbours on one line, left label first. Label4 appears twice because it stands between
    // Label7 and Label10.
    const std::pair<const char*, const char*> lines[] = {
        {"Label7", "Label4"}, {"Label4", "Label10"}, {"Label6", "Label9"}};
    for (const auto& [before, after] : lines) {
      const QRect left = Child<QLabel>(&dialog, before)->geometry();
      const QRect right = Child<QLabel>(&dialog, after)->geometry();
      // QRect::right() is the last pixel inside, so labels that touch differ by one: a label at 10
      // with width 50 ends at 59, and the next starts at 60.
      QCOMPARE(right.left(), left.right() + 1);
      QCOMPARE(right.top(), left.top());
    }
  }

  // Plays a user who fills the dialog, cancels, answers No to the question, gets the dialog again
  // with empty boxes, cancels and answers Yes. AskFirstAccount blocks through all of it, so the
  // handler for the second dialog is set up inside the first one.
  void firstStartCancelNoAsksAgainThenYesEnds() {
    int shown = 0;
    // Starting from a text that no box would hold, an empty string at the end proves that the
    // second handler ran and found the boxes empty.
    std::string addressAgain = "not shown again";
    std::string passwordAgain = "not shown again";
    WhenShown<TUser>([&](TUser* dialog) {
      ++shown;
      QTest::keyClicks(Child<QLineEdit>(dialog, "Edit1"), "me@example.com");
      QTest::keyClicks(Child<QLineEdit>(dialog, "Edit2"), "secret");
      // The answer has to be waiting before the click, since the click is what brings up the
      // question.
      MessageBox::SetNextAnswer(QMessageBox::No);
      QTest::mouseClick(Child<QAbstractButton>(dialog, "Button2"), Qt::LeftButton);
      WhenShown<TUser>([&](TUser* again) {
        ++shown;
        addressAgain = again->Username();
        passwordAgain = again->Password();
        MessageBox::SetNextAnswer(QMessageBox::Yes);
        QTest::mouseClick(Child<QAbstractButton>(again, "Button2"), Qt::LeftButton);
      });
    });
    QVERIFY(!AskFirstAccount(nullptr));
    QCOMPARE(shown, 2);
    QCOMPARE(addressAgain, std::string());
    QCOMPARE(passwordAgain, std::string());
    // The 55 blanks at the end belong to the message and are compared with it.
    QCOMPARE(MessageBox::LastText(),
             std::string("如要繼續,您必需填寫原先項目.  您確定要取消嗎?") + std::string(55, ' '));
    // What was typed into the cancelled dialog must not have reached the settings.
    QCOMPARE(Globals->Username(), std::string());
    QCOMPARE(Globals->Password().Text(), std::string());
  }

  void firstStartOkStoresTheAccount() {
    WhenShown<TUser>([](TUser* dialog) {
      QTest::keyClicks(Child<QLineEdit>(dialog, "Edit1"), "me@example.com");
      // The blank at the end has to come back from the settings unchanged, so trimming the
      // password anywhere on the way would fail the test.
      QTest::keyClicks(Child<QLineEdit>(dialog, "Edit2"), "secret ");
      // Return in the password box stands in for a click on OK.
      QTest::keyClick(Child<QLineEdit>(dialog, "Edit2"), Qt::Key_Return);
    });
    QVERIFY(AskFirstAccount(nullptr));
    QCOMPARE(Globals->Username(), std::string("me@example.com"));
    QCOMPARE(Globals->Password().Text(), std::string("secret "));
    // With an account stored there is nothing to ask.
    QVERIFY(AskFirstAccount(nullptr));
  }

  // --- TPassword

  void trayPasswordReturnsTheTypedText_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    QTest::newRow("OK") << "Button1" << int(QDialog::Accepted);
    QTest::newRow("Cancel") << "Button2" << int(QDialog::Rejected);
  }

  // Password() gives the typed text after Cancel too, so a caller has to go by the result of
  // exec() and not by whether the text is empty.
  void trayPasswordReturnsTheTypedText() {
    QFETCH(QString, button);
    QFETCH(int, result);
    WhenShown<TPassword>([&](TPassword* dialog) {
      QTest::keyClicks(Child<QLineEdit>(dialog, "Edit1"), "Pass word");
      QTest::mouseClick(Child<QAbstractButton>(dialog, qPrintable(button)), Qt::LeftButton);
    });
    TPassword dialog;
    QCOMPARE(dialog.exec(), result);
    QCOMPARE(dialog.Password(), std::string("Pass word"));
  }

  // --- TSplashScreen

  void splashTickSwitchesItOff_data() {
    // The written column says whether closing the screen stores DisplaySplash. Clicks on the box
    // and on its caption both toggle the tick, so only an odd total leaves it set: 1 + 1 ticks and
    // unticks it, and nothing is written.
    QTest::addColumn<int>("boxClicks");
    QTest::addColumn<int>("captionClicks");
    QTest::addColumn<bool>("written");
    QTest::newRow("untouched") << 0 << 0 << false;
    QTest::newRow("box") << 1 << 0 << true;
    QTest::newRow("caption") << 0 << 1 << true;
    QTest::newRow("box, then caption") << 1 << 1 << false;
    QTest::newRow("box twice") << 2 << 0 << false;
  }

  void splashTickSwitchesItOff() {
    QFETCH(int, boxClicks);
    QFETCH(int, captionClicks);
    QFETCH(bool, written);
    TSplashScreen splash;
    QCOMPARE(splash.CloseTimer->Interval(), 5000);
    QVERIFY(splash.CloseTimer->Enabled());
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    auto* box = Child<QCheckBox>(&splash, "CheckBox1");
    for (int i = 0; i < boxClicks; ++i) QTest::mouseClick(box, Qt::LeftButton);
    for (int i = 0; i < captionClicks; ++i) {
      QTest::mouseClick(Child<QLabel>(&splash, "Label2"), Qt::LeftButton);
    }
    // Ticking alone stores nothing. The setting is written on closing, so a tick taken back before
    // then leaves no trace.
    QVERIFY(!Globals->Registry.ValueExists("DisplaySplash"));
    splash.CloseTimer->OnTimer();  // the 5 seconds are up
    QVERIFY(!splash.isVisible());
    QVERIFY(!splash.CloseTimer->Enabled());
    // Whether the value exists matters as much as what it holds, because a stored true would keep
    // the screen away at later starts too.
    QCOMPARE(Globals->Registry.ValueExists("DisplaySplash"), written);
    if (written) QVERIFY(!Globals->Registry.ReadBool("DisplaySplash"));
  }

  void splashShowsUntilClickedAndOnlyWhileNotSwitchedOff() {
    bool shown = false;
    bool onTop = false;
    // The window flags are read inside the handler, while the screen is up; the test has no
    // pointer to it once ShowSplashScreen has returned.
    WhenShown<TSplashScreen>([&](TSplashScreen* splash) {
      shown = true;
      onTop = splash->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
      QTest::mouseClick(Child<QLabel>(splash, "Image1"), Qt::LeftButton, {}, QPoint(200, 100));
    });
    ShowSplashScreen(nullptr);
    QVERIFY(shown);
    QVERIFY(onTop);
    QVERIFY(!Globals->Registry.ValueExists("DisplaySplash"));

    // Any stored value, even true, keeps it away. Were it shown, it would close by itself.
    Globals->Registry.WriteBool("DisplaySplash", true);
    // Made after the first screen has come and gone, so that only the second call is counted.
    ShowCounter<TSplashScreen> shows;
    ShowSplashScreen(nullptr);
    QCOMPARE(shows.count, 0);
  }

  void splashTextsLeaveEachOtherRoom() {
    TSplashScreen splash;
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    QCOMPARE(splash.size(), QSize(400, 206));
    const QRect notice = Child<QLabel>(&splash, "Label1")->geometry();
    const QRect caption = Child<QLabel>(&splash, "Label2")->geometry();
    const QRect box = Child<QCheckBox>(&splash, "CheckBox1")->geometry();
    QVERIFY(Child<QLabel>(&splash, "Label1")->text().endsWith("v2.1.4"));
    // The notice ends 5 pixels short of the right edge; as right() is the last pixel inside, that
    // is 400 - 5 - 1 = 394.
    QCOMPARE(notice.right(), 400 - 5 - 1);
    // The box begins at 206 - 21 = 185 and the notice 2 pixels lower, at 187, which puts both on
    // the bottom line.
    QCOMPARE(box.top(), 206 - 21);
    QCOMPARE(notice.top(), box.top() + 2);
    QCOMPARE(caption.left(), box.right() + 1);
    // Notice and caption share that line, one ending at the right edge and the other starting
    // beside the box, so a longer text in either could make them meet.
    QVERIFY(!notice.intersects(caption));
  }

  // --- TAbout

  void aboutLinksOpenTheirPages_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("url");
    // A mail address passes through the same opener as the web pages, so it is recorded like them.
    QTest::newRow("credited person") << "Label3"
                                     << "mailto:jonas@hollenby.com";
    QTest::newRow("maker") << "Label5"
                           << "http://www.hollenby.com/";
    QTest::newRow("service") << "Label7"
                             << "http://www.tovira.com/";
    QTest::newRow("logo") << "Image1"
                          << "http://www.tovira.com/";
  }

  void aboutLinksOpenTheirPages() {
    QFETCH(QString, link);
    QFETCH(QString, url);
    TAbout about;
    about.show();
    QTest::mouseClick(Child<QLabel>(&about, qPrintable(link)), Qt::LeftButton);
    QCOMPARE(opened_, std::vector<std::string>{url.toStdString()});
    // The second credit's name is plain text.
    QTest::mouseClick(Child<QLabel>(&about, "Label11"), Qt::LeftButton);
    // Still one entry, the one from the first click.
    QCOMPARE(opened_.size(), size_t{1});
  }

  void aboutBoxFollowsNoticeLineAndThankYouText() {
    TAbout about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    // Gives the x just past a label in the dialog's coordinates, whatever widget the label sits
    // in. It is built from width() and not from QRect::right(), so labels that touch compare equal
    // without adding 1.
    const auto rightEdge = [&](const char* name) {
      QLabel* label = Child<QLabel>(&about, name);
      return label->mapTo(&about, QPoint(label->width(), 0)).x();
    };
    // The window's width follows the end of the notice line, with a margin of 5 pixels, so a
    // longer notice has to widen the box.
    QCOMPARE(about.width(), rightEdge("Label8") + 5);
    // Plain text and the link after it must meet without a gap, here Label4 with Label5 and below
    // Label10 with Label3.
    QCOMPARE(rightEdge("Label4"), Child<QLabel>(&about, "Label5")->mapTo(&about, QPoint()).x());
    QCOMPARE(Child<QLabel>(&about, "Label3")->mapTo(&about, QPoint()).x(), rightEdge("Label10"));
    QLabel* thanks = Child<QLabel>(&about, "Label9");
    QVERIFY(thanks->text().startsWith("Thank you for choosing Tovira"));
    // The height follows the thank-you text in the same way: its lower edge plus 30 pixels.
    QCOMPARE(about.height(), thanks->mapTo(&about, QPoint(0, thanks->height())).y() + 30);
  }
};

}  // namespace zul::test

// Supplies main with a QApplication, which widgets need. The moc output is included below because
// a Q_OBJECT class defined in a .cpp file has no header through which it could be compiled.
QTEST_MAIN(zul::test::DialogsTest)
#include "dialogs_test.moc"
