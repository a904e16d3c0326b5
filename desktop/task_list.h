#pragma once

#include <QObject>

#include <string>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace zul {

// The task list of the Options dialog over a report-view list with check boxes: one item per
// task (caption the name, the command in the second column, the verb and the run-as-service
// flag carried along unseen), loaded from and saved to the Tasks key of the settings store, and
// the Add, Remove and Edit buttons with their task editor. Nothing reaches the store before
// Save(), so a cancelled Options dialog leaves the tasks as they were. The list is its QObject
// parent and deletes it, unless the caller deletes it first; the buttons and the owner (the task
// editor's parent) must outlive it.
class TTaskList : public QObject {
  Q_OBJECT
 public:
  TTaskList(QTreeWidget* list, QPushButton* add, QPushButton* remove, QPushButton* edit,
            QWidget* owner);

  // Reads the task subkeys 0, 1, 2, … of Tasks until one is missing.
  void Load();
  // Replaces the Tasks key with the list: subkeys 0 to n − 1 in list order, five values each.
  void Save() const;

  // The item data of each task, beside its two visible columns.
  static constexpr int kVerbRole = Qt::UserRole;
  static constexpr int kRunAsServiceRole = Qt::UserRole + 1;

  // The command column takes the list's client width beside the name column, less room for a
  // vertical scroll bar; it is kept so whenever the list changes its size.
  void FitCommandColumn();

  void AddClick();
  void EditClick();
  void RemoveClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SelectionChange();
  QTreeWidgetItem* FirstSelected() const;
  QTreeWidgetItem* AppendItem(const std::string& name, const std::string& command,
                              const std::string& verb, bool checked, bool runAsService);

  QTreeWidget* list_;
  QPushButton* remove_;
  QPushButton* edit_;
  QWidget* owner_;
};

// Fills one list item with a task's name, command, verb and run-as-service flag.
void SetTaskItem(QTreeWidgetItem& item, const std::string& name, const std::string& command,
                 const std::string& verb, bool runAsService);

}  // namespace zul
