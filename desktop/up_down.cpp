/*
 * Steps a number that lives in an associated line edit. Step reads it through Position, adds the
 * delta and hands it to SetPosition, which clamps, stores and displays it. The stored position_
 * serves only when there is no box or its text is no number.
 */
#include "desktop/up_down.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zul {
namespace {

constexpr int kArrowWidth = 16;

}  // namespace

TUpDown::TUpDown(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(AddArrow(Qt::UpArrow, 1));
  column->addWidget(AddArrow(Qt::DownArrow, -1));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

QToolButton* TUpDown::AddArrow(Qt::ArrowType arrow, int delta) {
  auto* button = new QToolButton(this);
  button->setArrowType(arrow);
  button->setAutoRepeat(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setFixedWidth(kArrowWidth);
  // Ignored lets the layout divide the height between the arrows, whatever their size hints.
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
  connect(button, &QToolButton::clicked, this, [this, delta] { Step(delta); });
  return button;
}

// The minimum must not exceed the maximum, as std::clamp requires.
void TUpDown::SetRange(int minimum, int maximum) {
  minimum_ = minimum;
  maximum_ = maximum;
  SetPosition(position_);
}

void TUpDown::SetAssociate(QLineEdit* box) {
  box_ = box;
  SetPosition(position_);
}

int TUpDown::Position() const {
  if (!box_) return position_;
  bool number = false;
  const QString text = box_->text();
  const qlonglong value = text.toLongLong(&number);
  // toLongLong also accepts signs and leading spaces; the first-character test turns away "-5",
  // "+5" and " 5".
  const bool digits = number && !text.isEmpty() && text.front().isDigit();
  if (!digits) return position_;
  // Clamped as 64 bits before the cast: with a maximum of 100, "5000000000" gives 100 instead of a
  // truncated value.
  return static_cast<int>(std::clamp<qlonglong>(value, minimum_, maximum_));
}

void TUpDown::SetPosition(int position) {
  position_ = std::clamp(position, minimum_, maximum_);
  if (box_) box_->setText(QString::number(position_));
}

void TUpDown::Step(int delta) {
  SetPosition(Position() + delta);
}

}  // namespace zul
