/*
 * Drives the task list widget with mouse clicks and key events and checks both its rows and the
 * tasks it stores. A test writes tasks as numbered registry subkeys through Open(), which then
 * builds the tree, the buttons and the list object over them and loads the rows. Names() reads
 * back what is on screen and StoredTasks() what is in the registry, so a test can tell a change in
 * the view from a saved one. Add and Edit open a modal editor, so its answer has to be registered
 * with WhenShown before the click that opens it.
 */
#include "desktop/task_list.h"
#include "desktop/task_editor.h"
#include "foundation/globals.h"
#include "tests/gui/gui_sandbox.h"
#include "tests/gui/modal_steps.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

namespace zul::test {
namespace {

// The defaulted equality compares all five values, so one comparison with StoredTasks() also
// catches a lost tick or service flag.
struct Task {
  std::string Name, Command, Verb;
  bool Checked = false, RunAsService = false;
  bool operator==(const Task&) const = default;
};

// Stores the tasks under Tasks\0, Tasks\1 and so on. Subkeys beyond the given ones are left alone,
// so an empty vector changes nothing; loadingStopsAtTheFirstMissingSubkey() relies on that.
void WriteTasks(const std::vector<Task>& tasks) {
  TRegistry& registry = Globals->Registry;
  for (std::size_t n = 0; n < tasks.size(); ++n) {
    registry.OpenKey(Globals->SettingsKey + "\\Tasks\\" + std::to_string(n), true);
    registry.WriteString("Name", tasks[n].Name);
    registry.WriteString("Command", tasks[n].Command);
    registry.WriteString("RunHow", tasks[n].Verb);
    registry.WriteBool("Checked", tasks[n].Checked);
    registry.WriteBool("RunAsService", tasks[n].RunAsService);
  }
  // The loop leaves the shared registry object inside the last task's subkey; code that reads
  // settings by bare name needs it back on the settings key.
  Globals->RestoreSettingsKey();
}

// Counts up from 0 and ends at the first subkey that does not open, so with subkeys 0, 1 and 3 it
// returns two tasks.
std::vector<Task> StoredTasks() {
  std::vector<Task> tasks;
  TRegistry& registry = Globals->Registry;
  for (int n = 0; registry.OpenKey(Globals->SettingsKey + "\\Tasks\\" + std::to_string(n), false);
       ++n) {
    // The values fill Task by position, so their order here must follow the order of its members.
    tasks.push_back({registry.ReadString("Name"), registry.ReadString("Command"),
                     registry.ReadString("RunHow"), registry.ReadBool("Checked"),
                     registry.ReadBool("RunAsService")});
  }
  Globals->RestoreSettingsKey();
  return tasks;
}

// The two tasks differ in each field and have opposite ticks and service flags, so swapped rows or
// flags show up. The first command carries quotes, a blank and a placeholder that must come
// through storage unchanged.
const std::vector<Task> kTwoTasks = {
    {"Mail", "\"/usr/bin/notify send\" %IP", "開啟", true, false},
    {"Chime", "/usr/share/sounds/done.oga", "播放", false, true},
};

}  // namespace

class TaskListTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<GuiSandbox> sandbox_;
  // Owns the tree and the buttons: adding them to its layout makes them its children, so the raw
  // pointers below are valid only from Open() to cleanup().
  std::unique_ptr<QWidget> window_;
  QTreeWidget* list_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* remove_ = nullptr;
  QPushButton* edit_ = nullptr;
  TTaskList* tasks_ = nullptr;

  // The tasks must be in the registry before Load() reads them, and the window must be exposed
  // before the tests send it mouse events.
  void Open(const std::vector<Task>& stored) {
    WriteTasks(stored);
    window_ = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window_.get());
    list_ = new QTreeWidget;
    list_->setObjectName("ListView1");
    add_ = new QPushButton("加入(&A)");
    remove_ = new QPushButton("移除(&R)");
    edit_ = new QPushButton("編輯(&E)");
    for (QWidget* widget : std::initializer_list<QWidget*>{list_, add_, remove_, edit_}) {
      layout->addWidget(widget);
    }
    // Fixed before the list object is built, so the column widths do not depend on how the layout
    // would stretch the tree.
    list_->setFixedWidth(360);
    tasks_ = new TTaskList(list_, add_, remove_, edit_, window_.get());
    tasks_->Load();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }

  QStringList Names() const {
    QStringList names;
    for (int n = 0; n < list_->topLevelItemCount(); ++n) names << list_->topLevelItem(n)->text(0);
    return names;
  }

  // Adds a task through the editor, recording the name it proposed, and answers with OK.
  QString AddTask(const QString& command) {
    QString proposed;
    // The step writes to a local variable by reference. That works because the click on Add
    // returns only after the editor has closed.
    WhenShown<TTaskEditor>([&proposed, command](TTaskEditor* editor) {
      // Read before anything is typed, so this is the editor's own proposal.
      proposed = QString::fromStdString(editor->TaskName());
      Child<QLineEdit>(editor, "Edit2")->setText(command);
      QTest::mouseClick(Child<QPushButton>(editor, "Button1"), Qt::LeftButton);
    });
    QTest::mouseClick(add_, Qt::LeftButton);
    return proposed;
  }

 private slots:
  void init() { sandbox_ = std::make_unique<GuiSandbox>(); }

  void cleanup() {
    // The widgets go first, while the settings and folders they were built on still exist.
    window_.reset();
    sandbox_.reset();
  }

  void theListLooksLikeAReportWithTicks() {
    Open(kTwoTasks);
    QCOMPARE(list_->headerItem()->text(0), QString("名稱"));
    QCOMPARE(list_->headerItem()->text(1), QString("指令"));
    QCOMPARE(list_->columnCount(), 2);
    QCOMPARE(list_->columnWidth(0), 100);
    // The second column takes what the first column and a vertical scroll bar leave. With a frame
    // of 1 and a scroll bar of 16, for example, 360 gives a client width of 358 and a second
    // column of 358 - 16 - 100 = 242.
    const int client = list_->width() - 2 * list_->frameWidth();
    QCOMPARE(list_->columnWidth(1),
             client - list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 100);
    QVERIFY(!list_->header()->sectionsClickable());
    QCOMPARE(list_->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(list_->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(list_->editTriggers(), QAbstractItemView::NoEditTriggers);

    QCOMPARE(Names(), QStringList({"Mail", "Chime"}));
    QCOMPARE(list_->topLevelItem(0)->text(1), QString("\"/usr/bin/notify send\" %IP"));
    QCOMPARE(list_->topLevelItem(0)->checkState(0), Qt::Checked);
    QCOMPARE(list_->topLevelItem(1)->checkState(0), Qt::Unchecked);
  }

  void loadingStopsAtTheFirstMissingSubkey() {
    WriteTasks(kTwoTasks);
    // Subkeys 0, 1 and 3 now exist and 2 does not, so the task in 3 must not appear.
    Globals->Registry.OpenKey(Globals->SettingsKey + "\\Tasks\\3", true);
    Globals->Registry.WriteString("Name", "Beyond the gap");
    Globals->RestoreSettingsKey();
    Open({});
    QCOMPARE(Names(), QStringList({"Mail", "Chime"}));
  }

  void saveRewritesTheKeyInListOrder() {
    Open(kTwoTasks);
    tasks_->Save();
    QVERIFY(StoredTasks() == kTwoTasks);
    QCOMPARE(Globals->Registry.CurrentPath(), Globals->SettingsKey);

    // Three tasks stored, two kept: the stale third subkey goes with the rewrite.
    WriteTasks({kTwoTasks[0], kTwoTasks[1], {"Third", "x", "開啟", true, false}});
    // The widget still shows the two rows loaded by Open(), while the registry now holds three
    // tasks. Removing the first row makes Chime row 0, and Save() must write it to subkey 0 and
    // drop subkey 1.
    list_->topLevelItem(0)->setSelected(true);
    QTest::mouseClick(remove_, Qt::LeftButton);
    list_->topLevelItem(0)->setCheckState(0, Qt::Checked);
    tasks_->Save();
    Task chime = kTwoTasks[1];
    chime.Checked = true;
    QVERIFY(StoredTasks() == std::vector<Task>{chime});
    QVERIFY(!Globals->Registry.KeyExists(Globals->SettingsKey + "\\Tasks\\1"));

    // Emptied behind the list object's back: Save() goes by the rows of the tree, so no task may
    // be left in the registry.
    list_->clear();
    tasks_->Save();
    QVERIFY(StoredTasks().empty());
    QCOMPARE(Globals->Registry.CurrentPath(), Globals->SettingsKey);
  }

  // The proposed number is the row count plus one. Two rows give Task_3; after that task is added
  // and another removed there are two rows again, so Task_3 is proposed a second time and the
  // duplicate name is accepted.
  void addProposesTheNextNumberAndAppendsATickedTask() {
    Open(kTwoTasks);
    QCOMPARE(AddTask("/usr/bin/true"), QString("Task_3"));
    QCOMPARE(Names(), QStringList({"Mail", "Chime", "Task_3"}));
    QTreeWidgetItem* added = list_->topLevelItem(2);
    QCOMPARE(added->checkState(0), Qt::Checked);
    QCOMPARE(added->text(1), QString("/usr/bin/true"));

    // Selecting a row from code adds to an extended selection, so it is cleared first to make
    // Remove take the first row alone.
    list_->clearSelection();
    list_->topLevelItem(0)->setSelected(true);
    QTest::mouseClick(remove_, Qt::LeftButton);
    QCOMPARE(AddTask("/usr/bin/false"), QString("Task_3"));
    QCOMPARE(Names(), QStringList({"Chime", "Task_3", "Task_3"}));
    QVERIFY(StoredTasks() == kTwoTasks);  // nothing reaches the store before Save
  }

  void cancelledAddChangesNothing() {
    Open(kTwoTasks);
    WhenShown<TTaskEditor>([](TTaskEditor* editor) {
      QTest::mouseClick(Child<QPushButton>(editor, "Button2"), Qt::LeftButton);
    });
    QTest::mouseClick(add_, Qt::LeftButton);
    QCOMPARE(Names(), QStringList({"Mail", "Chime"}));
  }

  void editFillsTheEditorAndKeepsTheTick() {
    Open(kTwoTasks);
    list_->topLevelItem(1)->setSelected(true);
    Task shown;
    WhenShown<TTaskEditor>([&shown](TTaskEditor* editor) {
      // The editor has no tick to read, so Checked gets a filler value and the checks below
      // compare the fields one by one.
      shown = {editor->TaskName(), editor->Command(), editor->Verb(), false,
               editor->RunAsService()};
      // Changes each value the editor holds, including the service flag from true to false, so the
      // stored task shows that all of them were taken over.
      editor->SetTask("Bell", "/usr/share/sounds/bell.oga", "列印", false);
      QTest::mouseClick(Child<QPushButton>(editor, "Button1"), Qt::LeftButton);
    });
    QTest::mouseClick(edit_, Qt::LeftButton);
    QCOMPARE(shown.Name, kTwoTasks[1].Name);
    QCOMPARE(shown.Command, kTwoTasks[1].Command);
    QCOMPARE(shown.Verb, kTwoTasks[1].Verb);
    QVERIFY(shown.RunAsService);
    tasks_->Save();
    QVERIFY(StoredTasks()[1] == (Task{"Bell", "/usr/share/sounds/bell.oga", "列印", false, false}));

    // A double click edits too.
    WhenShown<TTaskEditor>([&shown](TTaskEditor* editor) {
      shown.Name = editor->TaskName();
      QTest::mouseClick(Child<QPushButton>(editor, "Button2"), Qt::LeftButton);
    });
    const QRect row = list_->visualItemRect(list_->topLevelItem(0));
    // The plain click moves the selection from the second row to the first. Both clicks go to the
    // viewport because visualItemRect() answers in its coordinates.
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QTest::mouseDClick(list_->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QCOMPARE(shown.Name, std::string("Mail"));
  }

  // Remove needs at least one selected row and Edit exactly one. The steps go through zero, one,
  // two and again zero rows.
  void theButtonsFollowTheSelection() {
    Open(kTwoTasks);
    QVERIFY(!remove_->isEnabled());
    QVERIFY(!edit_->isEnabled());
    list_->topLevelItem(0)->setSelected(true);
    QVERIFY(remove_->isEnabled());
    QVERIFY(edit_->isEnabled());
    list_->topLevelItem(1)->setSelected(true);
    QVERIFY(remove_->isEnabled());
    QVERIFY(!edit_->isEnabled());
    list_->clearSelection();
    QVERIFY(!remove_->isEnabled());
    QVERIFY(!edit_->isEnabled());
  }

  void releasingDeleteRemovesEverySelectedTask() {
    // The selected rows are not neighbours: once row 0 is gone, the old row 2 is row 1, so a
    // removal by stale index would miss it.
    Open({kTwoTasks[0], kTwoTasks[1], {"Third", "x", "開啟", true, false}});
    list_->topLevelItem(0)->setSelected(true);
    list_->topLevelItem(2)->setSelected(true);
    list_->setFocus();
    // Only the release is sent, without a press, so the removal has to hang on the release.
    QTest::keyRelease(list_, Qt::Key_Delete);
    QCOMPARE(Names(), QStringList({"Chime"}));
    QVERIFY(!remove_->isEnabled());
  }
};

}  // namespace zul::test

// Supplies main() with an application object. The moc output is included after it because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(zul::test::TaskListTest)
#include "task_list_test.moc"
