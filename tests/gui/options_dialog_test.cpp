/*
 * Checks the options dialog in two ways. Most tests store settings, build the dialog directly and
 * examine its controls, the choice it hands out and what the controller does with that choice. The
 * last group starts from the main window's button instead, with steps queued to work the dialog
 * while the click blocks, to see what OK, Cancel and the end of the program leave behind. Settings
 * have to be written before the dialog is built, because it fills its controls from them then.
 */
#include "desktop/options_dialog.h"

#include "desktop/schedule_grid.h"
#include "desktop/task_editor.h"
#include "desktop/up_down.h"
#include "desktop/zul_controller.h"
#include "engine/address_detection.h"
#include "engine/zul_globals.h"
#include "foundation/globals.h"
#include "platform/process_identity.h"
#include "tests/gui/text_fit.h"
#include "tests/gui/window_fixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>

#include <memory>
#include <utility>

namespace zul::test {
namespace {

// Counts the wheel turns that reach a control.
class WheelCounter : public QObject {
 public:
  // Filters installed last run first in Qt, so this one sees an event ahead of the filters the
  // control already has. A count of 0 therefore means that the event was stopped before it got to
  // the control.
  explicit WheelCounter(QObject* control) { control->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Wheel) ++count;
    // Lets the event go on, so counting does not change what the control does with it.
    return false;
  }
  int count = 0;
};

// Sends a wheel turn to the middle of the widget. A delta of 120 is one notch, and a negative one
// turns down towards later rows.
void TurnWheel(QWidget* over, int delta) {
  const QPointF local(over->width() / 2.0, over->height() / 2.0);
  QWheelEvent wheel(local, over->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(over, &wheel);
}

std::string SystemctlCalls() {
  return FileContents(qgetenv("ZUL_FAKE_SYSTEMCTL_CALLS").toStdString());
}

// Open leaves the dialog hidden, so no real focus change would arrive. The event is sent by hand
// to set off the correction of the number boxes.
void LoseFocus(QWidget* control) {
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(control, &out);
}

}  // namespace

class OptionsDialogTest : public QObject {
  Q_OBJECT

 private:
  WindowFixture f_;
  // Declared after the fixture and so destroyed before it, because the dialog works on the
  // fixture's controller and window.
  std::unique_ptr<TOptions> dialog_;

  // Builds the dialog without showing or running it, so the tests can look at it and change it
  // without a modal loop.
  TOptions& Open() {
    f_.Open(false);
    dialog_ = std::make_unique<TOptions>(*f_.controller, f_.window.get());
    return *dialog_;
  }
  // Searches from the dialog, since names such as Button1 and ListView1 also occur in the main
  // window. A name that is not found ends the test program.
  template <typename T>
  T* Control(const char* name) const {
    return Child<T>(dialog_.get(), name);
  }
  bool OkEnabled() const { return Control<QPushButton>("Button1")->isEnabled(); }

 private slots:
  void init() {
    f_.Prepare();
    // One zero byte is the stored form of an empty tray password. With it the dialog opens with
    // the password boxes disabled.
    Globals->SetTrayPassword(std::string(1, '\0'));
  }
  void cleanup() {
    // The dialog must go before the fixture releases the window and controller it was built with.
    dialog_.reset();
    f_.Release();
  }

  // --- opening and the interval text

  void sliderFollowsTheStoredInterval_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("position");
    // One slider step is 5 minutes, or 300000 ms: 1800000 / 300000 = 6. One minute is less than a
    // step and is raised to 1; 50000000 would give 166 and is held at 144, which is 12 hours.
    QTest::newRow("30 minutes") << "1800000" << 6;
    QTest::newRow("15 minutes") << "900000" << 3;
    QTest::newRow("below one step") << "60000" << 1;
    QTest::newRow("above 12 hours") << "50000000" << 144;
  }

  void sliderFollowsTheStoredInterval() {
    QFETCH(QString, stored);
    QFETCH(int, position);
    Globals->Registry.WriteString("ExternalUpdate", stored.toStdString());
    Open();
    auto* slider = Control<QSlider>("TrackBar1");
    QCOMPARE(slider->value(), position);
    // The minutes come from the position, so 6 reads as 30. The 36 spaces in front of the number
    // are part of the text.
    const std::string text = "當只經由 NAT/Router/Proxy 位址更新時, 每" + std::string(36, ' ') +
                             std::to_string(position * 5) +
                             "分鐘更會檢查 IP 變化. 您可用下方調整鈕來更改檢查 IP 時間.";
    QCOMPARE(Control<QLabel>("Label7")->text().toStdString(), text);
    // The label must follow the slider while the dialog is open: 12 steps of 5 make 60 minutes.
    slider->setValue(12);
    QVERIFY(Control<QLabel>("Label7")->text().contains(QString(36, ' ') + "60分鐘"));
  }

  void opensWithTheStoredTicks() {
    Globals->SetAltPort(true);
    ZulGlobals->SetStayOnline(true);
    ZulGlobals->SetAllowSmoothScrolling(false);
    ZulGlobals->SetAllowAutodial(true);
    ZulGlobals->SetUseScheduleList(true);
    ZulGlobals->SetLogSizeLimit(250);
    Open();
    QVERIFY(Control<QCheckBox>("CheckBox4")->isChecked());
    QVERIFY(Control<QCheckBox>("CheckBox12")->isChecked());
    QVERIFY(!Control<QCheckBox>("CheckBox11")->isChecked());
    QVERIFY(Control<QCheckBox>("CheckBox9")->isChecked());
    QVERIFY(Control<QCheckBox>("CheckBox8")->isChecked());
    // The grid is enabled because the schedule setting was stored as on; its tick and its state go
    // together.
    QVERIFY(Control<QWidget>("StringGrid1")->isEnabled());
    QCOMPARE(Control<QLineEdit>("Edit7")->text(), QString("250"));
    // This tick stands for the startup link, and no such link has been made here.
    QVERIFY(!Control<QCheckBox>("CheckBox3")->isChecked());
    QCOMPARE(Control<QTabWidget>("PageControl2")->currentIndex(), 0);
  }

  // Only root manages services: anybody else never asks the service manager.
  void serviceBoxIsForRootOnly_data() {
    QTest::addColumn<bool>("root");
    QTest::addColumn<QString>("state");
    QTest::newRow("root, running") << true << "active";
    QTest::newRow("root, stopped") << true << "inactive";
    QTest::newRow("another user") << false << "active";
  }

  void serviceBoxIsForRootOnly() {
    QFETCH(bool, root);
    QFETCH(QString, state);
    // Replaces the answer to whether the process runs as root, so both cases can be tested under
    // any user.
    SetRunsAsRootForTests(root);
    // The state is needed only while the dialog opens and asks for it, so it is removed right
    // afterwards.
    qputenv("ZUL_FAKE_SYSTEMCTL_STATE", state.toUtf8());
    Open();
    qunsetenv("ZUL_FAKE_SYSTEMCTL_STATE");
    auto* service = Control<QCheckBox>("CheckBox1");
    QCOMPARE(service->isEnabled(), root);
    QCOMPARE(Control<QLabel>("Label10")->isEnabled(), root);
    QCOMPARE(service->isChecked(), root && state == "active");
    QCOMPARE(SystemctlCalls().empty(), !root);
    // Qt lets code tick a disabled box. This puts a ticked service into the choice even for
    // another user, and applying it must still not call systemctl.
    service->setChecked(true);
    f_.controller->ApplyOptions(dialog_->Choice(), {});
    QCOMPARE(SystemctlCalls().find("start") != std::string::npos, root);
    // The override holds for the whole process, so it is taken back for the tests that follow.
    SetRunsAsRootForTests(std::nullopt);
  }

  // --- the number boxes

  void portBoxKeepsANumberInRange_data() {
    // The shown text is what the box holds after it has lost the focus, not while typing.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << ""
                           << ""
                           << "8080";
    QTest::newRow("zero") << "0"
                          << ""
                          << "8080";
    QTest::newRow("pasted non-digit") << ""
                                      << "31a8"
                                      << "8080";
    // A number above the range is held at its upper end, while an empty, zero or unreadable one
    // falls back to 8080.
    QTest::newRow("too large") << "99999"
                               << ""
                               << "32767";
    // Only 3, 1, 2 and 8 get through. If Backspace worked it would take away the 1, and the result
    // would be 328.
    QTest::newRow("letters and Backspace dropped") << "3x1\b2-8"
                                                   << ""
                                                   << "3128";
    QTest::newRow("a port") << "443"
                            << ""
                            << "443";
  }

  void portBoxKeepsANumberInRange() {
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    QFETCH(QString, shown);
    // Key clicks need an enabled box, and the proxy boxes are enabled when a proxy is stored as in
    // use.
    Globals->SetUseProxy(true);
    Globals->SetProxyAddress("proxy.example");
    Open();
    auto* box = Control<QLineEdit>("Edit1");
    box->selectAll();
    // Delete has to work in this box although Backspace is dropped; the next line makes sure that
    // the box is really empty.
    QTest::keyClick(box, Qt::Key_Delete);
    QCOMPARE(box->text(), QString());
    QTest::keyClicks(box, typed);
    if (!pasted.isEmpty()) {
      QGuiApplication::clipboard()->setText(pasted);
      QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
      // Pasted text gets past the key filter and stays as it is until the focus leaves, so only
      // the correction at that point can catch it.
      QCOMPARE(box->text(), pasted);
    }
    LoseFocus(box);
    QCOMPARE(box->text(), shown);
    QCOMPARE(Control<TUpDown>("UpDown1")->Position(), shown.toInt());
  }

  void logSizeBoxFallsBackToItsOwnDefault() {
    Open();
    auto* box = Control<QLineEdit>("Edit7");
    // Zero is out of range here as well, but this box falls back to 100 and not to the port's
    // 8080. The Up key then counts on from the corrected number, to 101.
    box->setText("0");
    LoseFocus(box);
    QCOMPARE(box->text(), QString("100"));
    QTest::keyClick(box, Qt::Key_Up);
    QCOMPARE(Control<TUpDown>("UpDown2")->Position(), 101);
  }

  // --- the enabling rules

  void reTickingTheProxyBringsBackTheStoredValues() {
    Globals->SetUseProxy(true);
    Globals->SetProxyAddress("proxy.example");
    Globals->SetProxyPort("3128");
    Globals->SetProxyAuth(true);
    Globals->SetProxyUsername("alice");
    Globals->SetProxyPassword("secret");
    Open();
    auto* proxy = Control<QCheckBox>("CheckBox5");
    auto* address = Control<QLineEdit>("Edit4");
    auto* port = Control<QLineEdit>("Edit1");
    QCOMPARE(address->text(), QString("proxy.example"));
    QCOMPARE(port->text(), QString("3128"));
    QVERIFY(Control<QCheckBox>("CheckBox6")->isChecked());
    QCOMPARE(Control<QLineEdit>("Edit6")->text(), QString("secret"));
    // These differ from the stored values, so the last checks can tell a reload from the settings
    // from a mere return of what was typed.
    address->setText("typed.example");
    port->setText("9999");
    Control<QLineEdit>("Edit5")->setText("bob");

    proxy->click();
    // Unticking empties the proxy boxes, puts the port back to 8080 and takes the login tick away.
    // OK stays available, because an empty address does not matter without a proxy.
    QVERIFY(!address->isEnabled() && address->text().isEmpty());
    QCOMPARE(port->text(), QString("8080"));
    QVERIFY(!Control<QCheckBox>("CheckBox6")->isChecked());
    QVERIFY(Control<QLineEdit>("Edit5")->text().isEmpty());
    QVERIFY(!Control<QLabel>("Label13")->isEnabled());
    QVERIFY(OkEnabled());

    proxy->click();
    // The stored address and user name are back, not the typed ones.
    QCOMPARE(address->text(), QString("proxy.example"));
    QCOMPARE(port->text(), QString("3128"));
    QVERIFY(Control<QCheckBox>("CheckBox6")->isChecked());
    QCOMPARE(Control<QLineEdit>("Edit5")->text(), QString("alice"));
  }

  void trayPasswordBoxesMustAgreeAndTheLastRuleDecides() {
    Open();
    auto* first = Control<QLineEdit>("Edit2");
    auto* second = Control<QLineEdit>("Edit3");
    QVERIFY(!first->isEnabled());
    Control<QCheckBox>("CheckBox7")->click();
    QVERIFY(first->isEnabled() && second->isEnabled());
    QTest::keyClicks(first, "Pw");
    QVERIFY(!OkEnabled());
    QTest::keyClicks(second, "pw");
    QVERIFY(!OkEnabled());  // case counts
    second->setText("Pw");
    QVERIFY(OkEnabled());
    // The proxy's empty address now rules, until a password box changes again.
    Control<QCheckBox>("CheckBox5")->click();
    // The box is filled first because clearing an empty one changes nothing and would send no
    // signal, so the rule would not be applied.
    Control<QLineEdit>("Edit4")->setText("x");
    Control<QLineEdit>("Edit4")->clear();
    QVERIFY(!OkEnabled());
    // After this key the boxes hold Pw! and Pw and differ; the next one makes them equal, and the
    // comparison allows OK.
    QTest::keyClicks(first, "!");
    QTest::keyClicks(second, "!");
    QVERIFY(OkEnabled());
  }

  void clearedTrayPasswordIsSavedEmpty() {
    Globals->SetTrayPassword("guard");
    Open();
    QVERIFY(Control<QCheckBox>("CheckBox7")->isChecked());
    QCOMPARE(Control<QLineEdit>("Edit2")->text(), QString("guard"));
    QCOMPARE(Control<QLineEdit>("Edit3")->text(), QString("guard"));
    Control<QCheckBox>("CheckBox7")->click();
    QVERIFY(Control<QLineEdit>("Edit2")->text().isEmpty());
    QVERIFY(OkEnabled());
    f_.controller->ApplyOptions(dialog_->Choice(), {});
    // The password reads back as empty, yet the setting exists: clearing it stores an empty value
    // instead of removing the entry.
    QCOMPARE(f_.controller->ReadTrayPassword(), std::string());
    QVERIFY(Globals->Exists(Setting::TrayPassword));
  }

  void adapterTickSelectsTheFirstEntry() {
    Open();
    auto* tick = Control<QCheckBox>("CheckBox2");
    auto* list = Control<QComboBox>("ComboBox1");
    // The number of adapters depends on the machine, so the expectations are taken from the same
    // source the dialog uses.
    QCOMPARE(tick->isEnabled(), ZulGlobals->HasAdapterTable());
    QCOMPARE(list->count(), static_cast<int>(ZulGlobals->LocalAddresses(true).size()));
    tick->setChecked(true);
    QVERIFY(list->isEnabled());
    // With no adapter in the list there is nothing to select, and the index stays at -1.
    QCOMPARE(list->currentIndex(), list->count() > 0 ? 0 : -1);
    tick->setChecked(false);
    QVERIFY(!list->isEnabled());
    // Without the tick the choice reports -1, although the list had an entry selected before.
    QCOMPARE(dialog_->Choice().Adapter, -1);
  }

  // --- the wheel

  void wheelGoesToTheGridOnlyOnTheSchedulePage() {
    Open();
    dialog_->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog_.get()));
    auto* tasks = Control<QWidget>("ListView1");
    auto* autodial = Control<QWidget>("CheckBox9");
    WheelCounter onTasks(tasks), onAutodial(autodial);
    dialog_->ShowPage(3);
    // On another page the wheel is left alone and reaches the control under the pointer.
    TurnWheel(tasks, -120);
    QCOMPARE(onTasks.count, 1);
    dialog_->ShowPage(TOptions::kSchedulePage);
    auto* grid = Control<TScheduleGrid>("StringGrid1");
    TurnWheel(grid, -120);
    QCOMPARE(grid->TopRow(), 1);  // disabled
    // Ticking the schedule box enables the grid, which ignored the turn before.
    Control<QCheckBox>("CheckBox8")->setChecked(true);
    // On the schedule page a turn over another control is swallowed: that control does not get it,
    // and the grid does not move either.
    TurnWheel(autodial, -120);
    QCOMPARE(onAutodial.count, 0);
    QCOMPARE(grid->TopRow(), 1);  // not under the pointer
    TurnWheel(grid, -120);
    // One notch moves three rows, from 1 to 4, and the opposite turn goes back to 1.
    QCOMPARE(grid->TopRow(), 4);
    TurnWheel(grid, 120);
    QCOMPARE(grid->TopRow(), 1);
  }

  // --- OK and Cancel from the main window

  void okWritesEverythingAndStartsACheck() {
    TZul& window = f_.Open(false);
    Globals->SetUseProxy(false);
    // The tags and the logged hour start from values other than the expected ones, so the checks
    // below show that OK has set them.
    f_.controller->UpdateAll->Tag = 0;
    f_.controller->RetryUpdateTimer->Tag = 0;
    ZulGlobals->ScheduleLoggedHour = 5;
    WhenShown<TOptions>([](TOptions* dialog) {
      // Two steps of 5 minutes are the 600000 ms expected below, both in the stored setting and in
      // the running watcher.
      Child<QSlider>(dialog, "TrackBar1")->setValue(2);
      Child<QCheckBox>(dialog, "CheckBox5")->click();
      Child<QLineEdit>(dialog, "Edit4")->setText("127.0.0.1");
      Child<QLineEdit>(dialog, "Edit1")->setText("3128");
      Child<QCheckBox>(dialog, "CheckBox12")->setChecked(true);
      Child<QCheckBox>(dialog, "CheckBox11")->setChecked(false);
      Child<QCheckBox>(dialog, "CheckBox3")->setChecked(true);
      Child<QAbstractButton>(dialog, "Button1")->click();
    });
    // Runs the dialog and returns only after the step has clicked OK, so the results can be
    // compared directly.
    window.Button2Click();
    QCOMPARE(ZulGlobals->ExternalUpdate(), std::string("600000"));
    QCOMPARE(f_.controller->Detector().ExternalIPWatcher->Interval(), 600000);
    QCOMPARE(Globals->ProxyAddress(), std::string("127.0.0.1"));
    QCOMPARE(Globals->ProxyPort(), std::string("3128"));
    QVERIFY(Globals->UseProxy());
    QVERIFY(ZulGlobals->StayOnline() && f_.controller->StayOnlineTimer->Enabled());
    QVERIFY(!ZulGlobals->AllowSmoothScrolling());
    QVERIFY(FileExists(Globals->StartupLinkFile()));
    QCOMPARE(f_.controller->UpdateAll->Tag, 1);
    QCOMPARE(f_.controller->RetryUpdateTimer->Tag, 1);
    QCOMPARE(ZulGlobals->ScheduleLoggedHour, -1);
    QVERIFY(f_.sandbox->LogText().find("正在檢查遠端 IP 位址.") != std::string::npos);
    // The test has switched the stay-online timer on. Storing the setting as off and applying it
    // again takes that back.
    ZulGlobals->SetStayOnline(false);
    f_.controller->ApplyStayOnline();
  }

  void cancelChangesNothing() {
    TZul& window = f_.Open(false);
    const std::string before = f_.sandbox->LogText();
    // Asks for a certain page, and the request must be used up by one opening even when the dialog
    // is cancelled.
    window.Button2Tag = TOptions::kSchedulePage;
    WhenShown<TOptions>([](TOptions* dialog) {
      Child<QSlider>(dialog, "TrackBar1")->setValue(100);
      Child<QCheckBox>(dialog, "CheckBox8")->setChecked(true);
      Child<QAbstractButton>(dialog, "Button2")->click();
    });
    window.Button2Click();
    QCOMPARE(window.Button2Tag, 0);
    QCOMPARE(ZulGlobals->ExternalUpdate(), std::string("1800000"));
    QVERIFY(!ZulGlobals->UseScheduleList());
    // Cancel must not even create the schedule entry, which is more than leaving its tick off.
    QVERIFY(!Globals->Exists(Setting::ScheduleList));
    QCOMPARE(f_.sandbox->LogText(), before);
  }

  // A closing message that comes while the task editor is open ends both dialogs' loops.
  void endingTheProgramClosesTheDialogAndItsTaskEditor() {
    TZul& window = f_.Open(false);
    WhenShown<TOptions>([](TOptions* dialog) {
      dialog->ShowPage(3);
      // Opens the task editor in a loop of its own, so this click does not return until the editor
      // has closed.
      Child<QPushButton>(dialog, "Button3")->click();
    });
    // Queued before the options dialog opens; it passes over that dialog, as the type does not
    // match, and acts once the editor is the active modal window.
    WhenShown<TTaskEditor>([&window](TTaskEditor*) { window.EndApplication(); });
    window.Button2Click();
    QVERIFY(window.Ended());
    // Reaching this line shows that both loops have ended. The pointer must be cleared with them,
    // and no task may have been stored on the way out.
    QCOMPARE(window.OptionsDialog, nullptr);
    QVERIFY(!Globals->Registry.OpenKey(Globals->SettingsKey + "\\Tasks", false));
    // The check above tried to open a subkey, so the settings key is put back in place for the
    // code that follows.
    Globals->RestoreSettingsKey();
  }

  // --- looks

  void noPageClipsItsTexts() {
    Open();
    dialog_->show();
    // The controls get their final sizes only when the dialog is shown, and clipping cannot be
    // judged before.
    QVERIFY(QTest::qWaitForWindowExposed(dialog_.get()));
    auto* pages = Control<QTabWidget>("PageControl1");
    auto* inner = Control<QTabWidget>("PageControl2");
    // Each page of the dialog and of its inner page control.
    const std::pair<int, int> shown[] = {{0, 0}, {1, 0}, {1, 1}, {2, 0}, {3, 0}};
    for (const auto& [page, innerPage] : shown) {
      // Only the page with the inner control needs two rounds, one for each inner page; elsewhere
      // the inner index has no visible effect.
      pages->setCurrentIndex(page);
      inner->setCurrentIndex(innerPage);
      // Lets the layout of the newly chosen page settle before its texts are measured.
      QApplication::processEvents();
      QCOMPARE(ClippedText(dialog_.get(), pages->currentWidget()), QString());
    }
  }
};

}  // namespace zul::test

QTEST_MAIN(zul::test::OptionsDialogTest)
#include "options_dialog_test.moc"
