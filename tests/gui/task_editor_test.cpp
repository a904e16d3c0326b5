/*
 * Operates the task editor dialog as a user would, by clicks, typing and file choices, and checks
 * the verb label, the command text, the service box and how the dialog closes. The init slot puts
 * a recording function in place of the launcher, so a test start ends up in started_ and runs no
 * program. Tests call Open, fill the editor through SetTask or its controls, and read the result
 * from its accessors. The root state and the message box answer are set in advance, before the
 * step that uses them.
 */
#include "desktop/task_editor.h"
#include "desktop/message_box.h"
#include "desktop/task_texts.h"
#include "engine/zul_globals.h"
#include "platform/launcher.h"
#include "platform/process_identity.h"
#include "tests/gui/gui_sandbox.h"
#include "tests/gui/modal_steps.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace zul::test {

// One call to the launcher, kept as it was received so that a test can compare its parts.
struct Started {
  std::string Verb, File;
  std::vector<std::string> Arguments;
};

class TaskEditorTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<GuiSandbox> sandbox_;
  std::unique_ptr<TTaskEditor> editor_;
  std::vector<Started> started_;

  // The returned reference, and any control fetched from it, is valid until the next Open or
  // cleanup, since both destroy this editor. The zero wait lets pending events run, so that the
  // layout is settled before geometry is read.
  TTaskEditor& Open() {
    editor_ = std::make_unique<TTaskEditor>(nullptr);
    editor_->show();
    QTest::qWait(0);
    return *editor_;
  }
  template <typename T>
  T* Control(const char* name) const {
    return Child<T>(editor_.get(), name);
  }

  // The command box sits 5 pixels right of the verb label and ends 5 pixels before Browse.
  void VerifyCommandBoxFits() const {
    const QRect label = Control<QLabel>("Label4")->geometry();
    const QRect box = Control<QLineEdit>("Edit2")->geometry();
    const QRect browse = Control<QPushButton>("Button3")->geometry();
    // QRect::right is left + width - 1, hence the extra 1. A label at 10 with width 40 has right
    // 49, so the box must start at 55.
    QCOMPARE(box.left(), label.right() + 1 + 5);
    QCOMPARE(box.right() + 1 + 5, browse.left());
    const QLabel* verb = Control<QLabel>("Label4");
    QVERIFY(verb->width() >= verb->fontMetrics().horizontalAdvance(verb->text()));
  }

 private slots:
  void init() {
    sandbox_ = std::make_unique<GuiSandbox>();
    started_.clear();
    // The function holds this, so cleanup has to take it out again. Returning true tells the
    // editor that the start succeeded.
    SetLauncher([this](const std::string& verb, const std::string& file,
                       const std::vector<std::string>& arguments) {
      started_.push_back({verb, file, arguments});
      return true;
    });
  }

  void cleanup() {
    // The editor goes first, while the launcher and the sandbox it was opened under are still in
    // place.
    editor_.reset();
    SetLauncher({});
    SetRunsAsRootForTests(std::nullopt);
    sandbox_.reset();
  }

  // --- the verb label

  void aFreshEditorOpensWithTheOpenVerb() {
    Open();
    QCOMPARE(Control<QComboBox>("ComboBox1")->currentText(), QString("開啟"));
    QCOMPARE(Control<QLabel>("Label4")->text(), QString("開啟:"));
    VerifyCommandBoxFits();
  }

  void choosingAVerbMovesAndSizesTheCommandBox() {
    Open();
    auto* verbs = Control<QComboBox>("ComboBox1");
    const int before = Control<QLineEdit>("Edit2")->width();
    verbs->setCurrentIndex(verbs->findText("列印"));
    QCOMPARE(Control<QLabel>("Label4")->text(), QString("列印:"));
    VerifyCommandBoxFits();

    verbs->setFocus();
    // With the old text selected, the typed keys replace it. The label has to follow free text as
    // well as entries picked from the list.
    verbs->lineEdit()->selectAll();
    QTest::keyClicks(verbs->lineEdit(), "print with a long verb");
    QCOMPARE(Control<QLabel>("Label4")->text(), QString("print with a long verb:"));
    VerifyCommandBoxFits();
    QVERIFY(Control<QLineEdit>("Edit2")->width() < before);

    // A verb too long for the row is shortened in the label; the box keeps a usable width.
    const QString endless(200, QChar('v'));
    // Only the label is shortened: the tooltip and Verb must still give the full 200 letters.
    verbs->setCurrentText(endless);
    VerifyCommandBoxFits();
    QVERIFY(Control<QLineEdit>("Edit2")->width() >= 40);
    QCOMPARE(Control<QLabel>("Label4")->toolTip(), endless + ":");
    QCOMPARE(editor_->Verb(), endless.toStdString());
  }

  void anExistingTaskShowsItsVerb() {
    Open().SetTask("Sound", "\"/usr/share/sounds/done.oga\"", "播放", false);
    QCOMPARE(Control<QLabel>("Label4")->text(), QString("播放:"));
    VerifyCommandBoxFits();
    QCOMPARE(editor_->TaskName(), std::string("Sound"));
    QCOMPARE(editor_->Command(), std::string("\"/usr/share/sounds/done.oga\""));
    QCOMPARE(editor_->Verb(), std::string("播放"));
  }

  // --- test and browse

  void testWithAnEmptyCommandStartsNothing() {
    Open();
    // Focus is put on the button first, so finding it in the command box afterwards shows that the
    // editor moved it there.
    Control<QPushButton>("Button4")->setFocus();
    QTest::mouseClick(Control<QPushButton>("Button4"), Qt::LeftButton);
    QVERIFY(started_.empty());
    QVERIFY(Control<QLineEdit>("Edit2")->hasFocus());
  }

  void testStartsTheCommandWithTheVerbAndTheAddress() {
    ZulGlobals->CurrentAddress = "203.0.113.7";
    // The start splits the command into a program and arguments and replaces %ip with the current
    // address. The verb is passed on unchanged.
    Open().SetTask("Tell", "notify -ip %ip", "播放", false);
    QTest::mouseClick(Control<QPushButton>("Button4"), Qt::LeftButton);
    QCOMPARE(started_.size(), std::size_t(1));
    QCOMPARE(started_[0].Verb, std::string("播放"));
    QCOMPARE(started_[0].File, std::string("notify"));
    QCOMPARE(started_[0].Arguments, (std::vector<std::string>{"-ip", "203.0.113.7"}));
  }

  void browseQuotesTheChosenPath() {
    const QString folder = QDir::homePath() + "/my tools";
    QVERIFY(QDir().mkpath(folder));
    const QString program = folder + "/a b";
    QFile file(program);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The execute bit makes the file match the Executable filter that the dialog opens with.
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    file.close();

    Open();
    Control<QLineEdit>("Edit2")->setText("kept on cancel");
    // The step is set up before the click because the click opens the dialog and returns only
    // after it has closed. The same order holds for the two browses below.
    WhenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    QTest::mouseClick(Control<QPushButton>("Button3"), Qt::LeftButton);
    QCOMPARE(editor_->Command(), std::string("kept on cancel"));

    WhenShown<QFileDialog>([program, folder](QFileDialog* dialog) {
      QCOMPARE(dialog->directory().absolutePath(), QDir::homePath());
      QVERIFY(dialog->filter() & QDir::Executable);  // the programs filter comes first
      dialog->selectFile(program);
      // QFileDialog::accept is protected, so it is reached through the public virtual function of
      // QDialog.
      static_cast<QDialog*>(dialog)->accept();  // the file dialog's own accept checks the file
    });
    QTest::mouseClick(Control<QPushButton>("Button3"), Qt::LeftButton);
    const std::string path = program.toStdString();
    QCOMPARE(editor_->Command(), "\"" + path + "\"");
    // Folder and file name both contain a space. Splitting must still give the whole path as the
    // program and -v as the only argument, which works only if the quotes enclose the path.
    const TTaskStart start = ZulGlobals->SplitTaskCommand(editor_->Command() + " -v");
    QCOMPARE(start.Program, path);
    QCOMPARE(start.Arguments, std::vector<std::string>{"-v"});

    // The next browse starts in the folder of the chosen program.
    QString shownFolder;
    WhenShown<QFileDialog>([&shownFolder](QFileDialog* dialog) {
      shownFolder = dialog->directory().absolutePath();
      dialog->reject();
    });
    QTest::mouseClick(Control<QPushButton>("Button3"), Qt::LeftButton);
    QCOMPARE(shownFolder, folder);
  }

  void aQuoteInsideAPathIsDoubled() {
    // Inside a quoted path a doubled quote stands for one literal quote, so it does not end the
    // program name. Splitting the result must give back the path that went in.
    const std::string command = QuotedCommandPath("/opt/say \"hi\"/run");
    QCOMPARE(command, std::string("\"/opt/say \"\"hi\"\"/run\""));
    QCOMPARE(ZulGlobals->SplitTaskCommand(command).Program, std::string("/opt/say \"hi\"/run"));
  }

  // --- run as service

  void theServiceBoxIsForRootOnly() {
    SetRunsAsRootForTests(false);
    Open().SetTask("T", "x", "開啟", true);
    auto* box = Control<QCheckBox>("CheckBox1");
    QVERIFY(!box->isEnabled());
    QVERIFY(box->isChecked());
    // A click on the disabled box changes nothing, so a task already marked as a service keeps
    // that setting when the editor runs without root rights.
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(editor_->RunAsService());

    SetRunsAsRootForTests(true);
    Open();
    QVERIFY(Control<QCheckBox>("CheckBox1")->isEnabled());
  }

  void theWarningAsksOnAUserTickOnly_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("ticked");
    QTest::newRow("No unticks") << int(QMessageBox::No) << false;
    QTest::newRow("Yes keeps") << int(QMessageBox::Yes) << true;
  }

  void theWarningAsksOnAUserTickOnly() {
    QFETCH(int, answer);
    QFETCH(bool, ticked);
    SetRunsAsRootForTests(true);
    // A box that asked before the last click would take this answer and untick with No.
    MessageBox::SetNextAnswer(static_cast<QMessageBox::StandardButton>(answer));
    Open().SetTask("T", "x", "開啟", true);
    auto* box = Control<QCheckBox>("CheckBox1");
    QVERIFY(box->isChecked());
    // The first click unticks the box and the second ticks it, which brings up the warning. With
    // No the box goes from ticked to clear and ends clear; with Yes it ends ticked.
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(!box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(MessageBox::LastText(), std::string(texts::kRunAsServiceWarning));
    QCOMPARE(box->isChecked(), ticked);
    QCOMPARE(editor_->RunAsService(), ticked);
  }

  // --- closing

  void enterAndEscapeDoNotClose() {
    Open();
    // QDialog normally closes on Escape and lets Return press a button. The keys are tried from
    // text fields and buttons because the focused widget sees them first.
    for (const char* name : {"Edit1", "Edit2", "Button1", "Button2", "Button4"}) {
      Control<QWidget>(name)->setFocus();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
      QVERIFY2(editor_->isVisible(), name);
    }
    // A mouse click on the same button does close the dialog, so the keys above were ignored and
    // the button was not simply dead.
    QTest::mouseClick(Control<QPushButton>("Button1"), Qt::LeftButton);
    QVERIFY(!editor_->isVisible());
    QCOMPARE(editor_->result(), int(QDialog::Accepted));
  }

  void itHasAtLeastItsDesignSize() {
    Open();
    // These are lower limits, since the layout may need more room with a larger font.
    QVERIFY(editor_->width() >= 353);
    QVERIFY(editor_->height() >= 215);
  }
};

}  // namespace zul::test

QTEST_MAIN(zul::test::TaskEditorTest)
#include "task_editor_test.moc"
