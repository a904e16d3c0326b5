#pragma once

#include <QDialog>

#include <memory>
#include <string>

namespace Ui {
class TUser;
}

namespace zul {

// The account dialog: the service account's e-mail address (box 1, Edit1) and password (box 2,
// Edit2, masked), with links to the web site's sign-up and forgotten-password pages. It reads
// and writes no setting; its caller fills it, runs exec() and reads the boxes after OK. OK is
// enabled exactly while both boxes hold text.
class TUser : public QDialog {
  Q_OBJECT
 public:
  explicit TUser(QWidget* parent = nullptr);
  ~TUser() override;

  std::string Username() const;
  void SetUsername(const std::string& name);
  std::string Password() const;
  void SetPassword(const std::string& password);

  // Raises the open dialog above every other window, for a request to show the main window.
  void BringToFront();

 private:
  void EditChange();

  std::unique_ptr<Ui::TUser> ui_;
};

}  // namespace zul
