/*
 * Shows modal message boxes, or answers a call from a prepared result without opening any window.
 * The text is recorded first, so LastText() also reports a box that was never shown. The prepared
 * answer and the last text live in function-local statics that all callers share.
 */
#include "desktop/message_box.h"

namespace zul {
namespace {

// Error becomes Critical, the name Qt uses. None leaves the switch and ends at NoIcon, as would a
// value outside the enum.
QMessageBox::Icon QtIcon(MessageBox::Icon icon) {
  switch (icon) {
    case MessageBox::Icon::Information:
      return QMessageBox::Information;
    case MessageBox::Icon::Warning:
      return QMessageBox::Warning;
    case MessageBox::Icon::Error:
      return QMessageBox::Critical;
    case MessageBox::Icon::Question:
      return QMessageBox::Question;
    case MessageBox::Icon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

QMessageBox::StandardButton MessageBox::Show(QWidget* parent, const std::string& title,
                                             const std::string& text, Icon icon,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton) {
  Last() = text;
  // The reference reaches the shared slot itself, so the reset empties it and the next call opens
  // a real box.
  if (auto& answer = NextAnswer()) {
    QMessageBox::StandardButton result = *answer;
    answer.reset();
    return result;
  }
  QMessageBox box(QtIcon(icon), QString::fromStdString(title), QString::fromStdString(text),
                  buttons, parent);
  if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

void MessageBox::SetNextAnswer(QMessageBox::StandardButton answer) {
  NextAnswer() = answer;
}

const std::string& MessageBox::LastText() {
  return Last();
}

std::optional<QMessageBox::StandardButton>& MessageBox::NextAnswer() {
  static std::optional<QMessageBox::StandardButton> answer;
  return answer;
}

std::string& MessageBox::Last() {
  static std::string text;
  return text;
}

}  // namespace zul
