/*
 * Holds the tasks as rows of a tree widget, and the row is the working copy of a task: name and
 * command are its texts, verb and service flag its item data, the tick its check state. Load fills
 * the rows from numbered subkeys and Save writes them back in row order; in between, Add, Edit and
 * Remove change only the rows. SetTaskItem fills new and edited rows alike. Load and Save move the
 * shared registry object from subkey to subkey, so both end with RestoreSettingsKey.
 */
#include "desktop/task_list.h"

#include "desktop/task_editor.h"
#include "desktop/task_texts.h"
#include "foundation/globals.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>

namespace zul {
namespace {

constexpr int kNameColumn = 0;
constexpr int kCommandColumn = 1;
constexpr int kNameColumnWidth = 100;

std::string TasksKey() {
  return Globals->SettingsKey + "\\Tasks";
}

// Numbers start at 0, so the third row is stored under "\Tasks\2".
std::string TaskKey(int n) {
  return TasksKey() + "\\" + std::to_string(n);
}

std::string Text(const QTreeWidgetItem& item, int column) {
  return item.text(column).toStdString();
}

void SetUpLook(QTreeWidget& list) {
  list.setColumnCount(2);
  list.setHeaderLabels(
      {QString::fromUtf8(texts::kTaskNameColumn), QString::fromUtf8(texts::kTaskCommandColumn)});
  list.setRootIsDecorated(false);
  list.setItemsExpandable(false);
  list.setUniformRowHeights(true);
  // Row order is what Save numbers the tasks by, so sorting must stay off.
  list.setSortingEnabled(false);
  list.setSelectionBehavior(QAbstractItemView::SelectRows);
  list.setSelectionMode(QAbstractItemView::ExtendedSelection);
  list.setEditTriggers(QAbstractItemView::NoEditTriggers);
  list.header()->setSectionsClickable(false);
  list.header()->setSectionsMovable(false);
  // FitCommandColumn sets the last column's width; stretching would also take the room it leaves
  // for the scroll bar.
  list.header()->setStretchLastSection(false);
  list.setColumnWidth(kNameColumn, kNameColumnWidth);
}

}  // namespace

// Leaves the check state alone, so an edited task keeps its tick; AppendItem sets the tick of a
// new one.
void SetTaskItem(QTreeWidgetItem& item, const std::string& name, const std::string& command,
                 const std::string& verb, bool runAsService) {
  item.setText(kNameColumn, QString::fromStdString(name));
  item.setText(kCommandColumn, QString::fromStdString(command));
  item.setData(kNameColumn, TTaskList::kVerbRole, QString::fromStdString(verb));
  item.setData(kNameColumn, TTaskList::kRunAsServiceRole, runAsService);
}

TTaskList::TTaskList(QTreeWidget* list, QPushButton* add, QPushButton* remove, QPushButton* edit,
                     QWidget* owner)
    : QObject(list), list_(list), remove_(remove), edit_(edit), owner_(owner) {
  SetUpLook(*list_);
  FitCommandColumn();
  remove_->setEnabled(false);
  edit_->setEnabled(false);
  connect(add, &QPushButton::clicked, this, &TTaskList::AddClick);
  connect(remove, &QPushButton::clicked, this, &TTaskList::RemoveClick);
  connect(edit, &QPushButton::clicked, this, &TTaskList::EditClick);
  // EditClick takes no item: a double click edits the first selected row, just as the button does.
  connect(list_, &QTreeWidget::itemDoubleClicked, this, &TTaskList::EditClick);
  connect(list_, &QTreeWidget::itemSelectionChanged, this, &TTaskList::SelectionChange);
  list_->installEventFilter(this);
}

void TTaskList::Load() {
  list_->clear();
  TRegistry& registry = Globals->Registry;
  // Opening without creating fails on a missing subkey, which ends the loop: with subkeys 0, 1 and
  // 3, two tasks are loaded.
  for (int n = 0; registry.OpenKey(TaskKey(n), false); ++n) {
    AppendItem(registry.ReadString("Name"), registry.ReadString("Command"),
               registry.ReadString("RunHow"), registry.ReadBool("Checked"),
               registry.ReadBool("RunAsService"));
  }
  Globals->RestoreSettingsKey();
}

void TTaskList::Save() const {
  TRegistry& registry = Globals->Registry;
  // The old subkeys go first. After a cut from five tasks to three, subkeys 3 and 4 would
  // otherwise remain and Load would read them back as tasks.
  registry.DeleteKey(TasksKey());
  for (int n = 0; n < list_->topLevelItemCount(); ++n) {
    const QTreeWidgetItem& item = *list_->topLevelItem(n);
    if (!registry.OpenKey(TaskKey(n), true)) break;
    registry.WriteString("Name", Text(item, kNameColumn));
    registry.WriteString("Command", Text(item, kCommandColumn));
    registry.WriteString("RunHow", item.data(kNameColumn, kVerbRole).toString().toStdString());
    registry.WriteBool("Checked", item.checkState(kNameColumn) == Qt::Checked);
    registry.WriteBool("RunAsService", item.data(kNameColumn, kRunAsServiceRole).toBool());
  }
  Globals->RestoreSettingsKey();
}

void TTaskList::FitCommandColumn() {
  // For a list 400 wide with a frame of 1, a bar of 16 and a name column of 100, the command
  // column gets 400 - 2 - 16 - 100 = 282. The bar's room is kept even while no bar shows; a list
  // too narrow gives 0.
  const int client = list_->width() - 2 * list_->frameWidth();
  const int bar = list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list_);
  list_->setColumnWidth(kCommandColumn,
                        std::max(client - bar - list_->columnWidth(kNameColumn), 0));
}

void TTaskList::AddClick() {
  TTaskEditor editor(owner_);
  // The number is the row count plus one, so three rows propose "Task_4"; it is not compared with
  // the names in use.
  editor.SetName(texts::kProposedTaskName + std::to_string(list_->topLevelItemCount() + 1));
  if (editor.exec() != QDialog::Accepted) return;
  // A new task starts ticked.
  AppendItem(editor.TaskName(), editor.Command(), editor.Verb(), true, editor.RunAsService());
}

void TTaskList::EditClick() {
  QTreeWidgetItem* item = FirstSelected();
  if (!item) return;
  TTaskEditor editor(owner_);
  editor.SetTask(Text(*item, kNameColumn), Text(*item, kCommandColumn),
                 item->data(kNameColumn, kVerbRole).toString().toStdString(),
                 item->data(kNameColumn, kRunAsServiceRole).toBool());
  if (editor.exec() != QDialog::Accepted) return;
  SetTaskItem(*item, editor.TaskName(), editor.Command(), editor.Verb(), editor.RunAsService());
}

void TTaskList::RemoveClick() {
  // Deleting an item also takes it out of its tree. selectedItems() returns a list of its own, so
  // the deletions do not disturb the loop, and an empty selection, possible with the Delete key,
  // removes nothing.
  qDeleteAll(list_->selectedItems());
}

bool TTaskList::eventFilter(QObject* watched, QEvent* event) {
  // One removal per press of Delete, however long it is held.
  const auto* key = event->type() == QEvent::KeyRelease ? static_cast<QKeyEvent*>(event) : nullptr;
  if (watched == list_ && key && key->key() == Qt::Key_Delete && !key->isAutoRepeat()) {
    RemoveClick();
    return true;
  }
  // Unlike the Delete key, the resize is not consumed: the list must still handle it to lay itself
  // out.
  if (watched == list_ && event->type() == QEvent::Resize) FitCommandColumn();
  return QObject::eventFilter(watched, event);
}

void TTaskList::SelectionChange() {
  const auto selected = list_->selectedItems().size();
  remove_->setEnabled(selected >= 1);
  // The editor holds one task, so Edit needs exactly one selected row, while Remove takes several.
  edit_->setEnabled(selected == 1);
}

// The first selected item in list order, which need not be the first one selected.
QTreeWidgetItem* TTaskList::FirstSelected() const {
  for (int n = 0; n < list_->topLevelItemCount(); ++n) {
    if (list_->topLevelItem(n)->isSelected()) return list_->topLevelItem(n);
  }
  return nullptr;
}

QTreeWidgetItem* TTaskList::AppendItem(const std::string& name, const std::string& command,
                                       const std::string& verb, bool checked, bool runAsService) {
  // Constructing the item with the list as parent appends it at the end and makes the list its
  // owner.
  auto* item = new QTreeWidgetItem(list_);
  item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
  SetTaskItem(*item, name, command, verb, runAsService);
  // Qt draws a check box only once a check state is set, so an unticked task needs the explicit
  // Unchecked.
  item->setCheckState(kNameColumn, checked ? Qt::Checked : Qt::Unchecked);
  return item;
}

}  // namespace zul
