#pragma once

#include <QMessageBox>

#include <optional>
#include <string>

class QWidget;

namespace zul {

// Every message box of the desktop program goes through here, so tests can answer one ahead
// of time instead of facing a modal box (SetNextAnswer), and can see what it would have said.
class MessageBox {
 public:
  enum class Icon { None, Information, Warning, Error, Question };

  // Shows the box modally and returns the button pressed; with a prepared answer, shows
  // nothing and returns that answer once.
  static QMessageBox::StandardButton Show(
      QWidget* parent, const std::string& title, const std::string& text, Icon icon,
      QMessageBox::StandardButtons buttons = QMessageBox::Ok,
      QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

  // Test hooks.
  static void SetNextAnswer(QMessageBox::StandardButton answer);
  static const std::string& LastText();  // the text of the last box asked for

 private:
  static std::optional<QMessageBox::StandardButton>& NextAnswer();
  static std::string& Last();
};

}  // namespace zul
