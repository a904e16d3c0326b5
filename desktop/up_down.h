#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace zul {

// A spinner beside an edit box (its associate): two arrow buttons that step a position within
// a range, without wrapping and without a thousands separator. The box shows the position,
// and the position is read back from the box, so that what the user typed counts; a box that
// holds no number gives the last position set. GUI thread only.
class TUpDown : public QWidget {
  Q_OBJECT
 public:
  explicit TUpDown(QWidget* parent = nullptr);

  void SetRange(int minimum, int maximum);
  int Maximum() const { return maximum_; }
  void SetAssociate(QLineEdit* box);  // shows the current position at once
  int Position() const;               // the number in the box, kept within the range
  void SetPosition(int position);     // kept within the range; the box shows it
  void Step(int delta);

 private:
  QToolButton* AddArrow(Qt::ArrowType arrow, int delta);

  QLineEdit* box_ = nullptr;
  int minimum_ = 0;
  int maximum_ = 100;
  int position_ = 0;
};

}  // namespace zul
