#pragma once

#include <QLabel>

class QEnterEvent;

namespace zul {

// A label that acts as a web link: blue with a hand cursor, underlined only while the pointer is
// over it, and clicked() on a left click. Tag is the small integer that a form dispatches on when
// several links share one handler.
class TLinkLabel : public QLabel {
  Q_OBJECT
  Q_PROPERTY(int Tag MEMBER Tag)
 public:
  explicit TLinkLabel(QWidget* parent = nullptr);

  int Tag = 0;

 signals:
  void clicked();

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void SetUnderlined(bool on);
};

}  // namespace zul
