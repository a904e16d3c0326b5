#pragma once

#include <QDialog>

#include <memory>
#include <string>

namespace Ui {
class TPassword;
}

namespace zul {

// The tray-password dialog: one masked box for the password that unlocks the hidden main
// window. Its caller runs exec() and, after OK, compares Password() with the stored tray
// password itself. Every time it is shown it centres on the screen and takes the foreground,
// because the program has no visible window then.
class TPassword : public QDialog {
  Q_OBJECT
 public:
  explicit TPassword(QWidget* parent = nullptr);
  ~TPassword() override;

  std::string Password() const;  // the text as typed

  // Raises the open dialog above every other window, for a request to show the main window.
  void BringToFront();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::unique_ptr<Ui::TPassword> ui_;
};

}  // namespace zul
