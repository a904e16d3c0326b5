#pragma once

#include "desktop/options_choice.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TOptions;
}

namespace zul {

class TTaskList;
class TZulController;

// The Options dialog: every setting but the account, on the pages "標準", "連線" (with its
// inner pages "標準" and "代理伺服器"), "排程 / 自動撥號" and "其他". The constructor fills it
// from the settings store and the system; while it is open it changes nothing, and Cancel
// leaves everything as it was, the task list included. After OK its caller reads Choice(),
// and SaveTasks() rewrites the Tasks key from the list. Each check box's rule runs whenever its
// tick changes, by the user or by the program. While the schedule page is shown, every wheel
// turn over the dialog goes to the grid. Tests find every control by its object name.
class TOptions : public QDialog {
  Q_OBJECT
 public:
  TOptions(TZulController& controller, QWidget* parent = nullptr);
  ~TOptions() override;

  static constexpr int kSchedulePage = 2;

  void ShowPage(int index);  // of PageControl1
  TOptionsChoice Choice() const;
  void SaveTasks() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // --- opening (options_dialog.cpp)
  void ConnectRules();
  void ShowServiceChoice();
  void ShowAdapterChoices();
  void ShowStoredTicks();
  void ShowStoredTrayPassword();
  void PrepareSchedulePage();
  bool WheelTurn(QEvent* event);

  // --- the rules of the controls (options_rules.cpp)
  void CheckBox2Click();
  void CheckBox10Click();
  void CheckBox5Click();
  void CheckBox6Click();
  void CheckBox7Click();
  void CheckBox8Click();
  void PasswordChange();  // Edit2, Edit3
  void Edit4Change();
  void TrackBar1Change();

  static constexpr int kDefaultProxyPort = 8080;  // Edit1 shows it while the proxy is off

  std::unique_ptr<Ui::TOptions> ui_;
  TZulController& controller_;
  TTaskList* tasks_ = nullptr;  // ListView1 with Button3, Button4 and Button5
};

}  // namespace zul
