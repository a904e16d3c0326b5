#pragma once

#include <QObject>

class QLineEdit;

namespace zul {

class TUpDown;

// The typing and focus rules of a digits-only box bound to its spinner. Typed characters other
// than 0 to 9 are dropped, Backspace included; keys that type nothing (Delete, the arrows,
// Tab, Enter) and shortcuts (Ctrl+V pastes) keep working. The arrow keys step the spinner.
// When the box loses the focus, a text that is empty, exactly "0" or not all digits puts the
// spinner on fallback, and a number past the spinner's maximum puts it on the maximum.
class TNumberBox : public QObject {
  Q_OBJECT
 public:
  TNumberBox(QLineEdit* box, TUpDown* spinner, int fallback, QObject* parent);

  void FocusLost();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* box_;
  TUpDown* spinner_;
  int fallback_;
};

}  // namespace zul
