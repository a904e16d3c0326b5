#pragma once

#include <QDialog>

#include <memory>
#include <string>

class QKeyEvent;

namespace Ui {
class TTaskEditor;
}

namespace zul {

// The editor of one post-update task: its name, the verb it is started with, its command line
// and whether it may run in the background service. The caller fills it, runs exec() and reads
// it back after OK; it never touches the settings store. Neither Enter nor Esc closes it. Test
// starts the command at once through the engine, as a task run would.
class TTaskEditor : public QDialog {
  Q_OBJECT
 public:
  explicit TTaskEditor(QWidget* owner);
  ~TTaskEditor() override;

  // Fills every field of an existing task; the run-as-service tick asks nothing here.
  void SetTask(const std::string& name, const std::string& command, const std::string& verb,
               bool runAsService);
  void SetName(const std::string& name);

  std::string TaskName() const;
  std::string Command() const;
  std::string Verb() const;
  bool RunAsService() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void VerbChange();
  void BrowseClick();
  QString StartFolder() const;
  void TestClick();
  void RunAsServiceClick(bool checked);

  std::unique_ptr<Ui::TTaskEditor> ui_;
};

// The command text for a chosen file: its path in double quotes, a double quote inside doubled,
// as the task command splitter reads it back as one program.
std::string QuotedCommandPath(const std::string& path);

}  // namespace zul
