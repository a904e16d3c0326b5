/*
 * Shows a week of hours as a grid of green and red cells that clicks switch on and off, with a
 * fixed row of days and a fixed column of hours. All marks sit in one array that also has entries
 * for the fixed cells; these remember which way the next click on a heading goes. CellRect() is
 * the one source of positions for both painting and hit testing, and it depends on the scroll bar
 * through TopRow(). Resizing and font or style changes recompute the scroll range.
 */
#include "desktop/schedule_grid.h"

#include "desktop/schedule_texts.h"

#include <qdrawutil.h>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>

namespace zul {
namespace {

constexpr QColor kAllowed{0, 128, 0};
constexpr QColor kRefused{255, 0, 0};
constexpr int kTextMargin = 2;
constexpr int kWheelRows = 3;

// The marks run column by column: cell (2, 3) is at 2 * kRows + 3. SetMarks() and Marks() pass
// this order on unchanged, so it is also the order of the stored list.
constexpr int Index(int column, int row) {
  return column * TScheduleGrid::kRows + row;
}

// Row 1 is the first hour: it yields 00 and 01, and row 9 yields 08 and 09.
QString HourLabel(int row) {
  return QString::fromLatin1(texts::kScheduleHourFormat)
      .arg(row - 1, 2, 10, QLatin1Char('0'))
      .arg(row, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString TScheduleGrid::CellText(int column, int row) {
  if (row == 0 && column >= 1 && column < kColumns) {
    return QString::fromLatin1(texts::kScheduleDays[column - 1]);
  }
  if (column == 0 && row >= 1 && row < kRows) return HourLabel(row);
  return {};
}

TScheduleGrid::TScheduleGrid(QWidget* parent)
    : QWidget(parent), scroll_(new QScrollBar(Qt::Vertical, this)) {
  marks_.fill(1);
  setFocusPolicy(Qt::NoFocus);
  scroll_->setFocusPolicy(Qt::NoFocus);
  scroll_->setSingleStep(1);
  scroll_->installEventFilter(this);
  connect(scroll_, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
  UpdateScrollRange();
}

void TScheduleGrid::SetMarks(const TScheduleList& marks) {
  // Each nonzero byte becomes 1, because Press() flips a cell with ^= 1: a 2 would turn into 3 and
  // still count as set.
  std::transform(marks.begin(), marks.end(), marks_.begin(),
                 [](uint8_t byte) { return byte != 0 ? 1 : 0; });
  update();
}

TScheduleList TScheduleGrid::Marks() const {
  return marks_;
}

bool TScheduleGrid::Mark(int column, int row) const {
  return marks_[Index(column, row)] != 0;
}

void TScheduleGrid::SetFocusTarget(QWidget* target) {
  focus_target_ = target;
}

// The reverse of ColumnWidth(): the same hours, bar and 11 are added to seven days of 40. The
// height holds ten rows, the fixed one and nine hours.
QSize TScheduleGrid::sizeHint() const {
  constexpr int kDayWidth = 40;
  constexpr int kShownRows = 10;
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  return QSize(ColumnWidth(0) + 7 * kDayWidth + bar + 11,
               2 * kFrameWidth + kShownRows * (kRowHeight + kLineWidth));
}

bool TScheduleGrid::WheelTurn(const QPoint& globalPos, int delta) {
  if (!isEnabled() || !isVisible() || !rect().contains(mapFromGlobal(globalPos))) return false;
  const int sign = (delta > 0) - (delta < 0);
  // TopRow() counts from 1 and the bar from 0, hence the final - 1. Only the sign of delta
  // matters: from top row 5 a turn up gives 2, and the next is held at 1; a turn down from 5 aims
  // at 8.
  scroll_->setValue(std::clamp(TopRow() - kWheelRows * sign, 1, kLastTopRow) - 1);
  return true;
}

int TScheduleGrid::TopRow() const {
  return scroll_->value() + 1;
}

int TScheduleGrid::ColumnWidth(int column) const {
  const int hours =
      fontMetrics().horizontalAdvance(QString::fromLatin1(texts::kScheduleWidestHour)) + 5;
  if (column == 0) return hours;
  const int days =
      std::max(width() - hours - style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 11, 0);
  // The last column takes what the division leaves over, less one. With 283 pixels for the days,
  // six columns get 40 and the last 40 + 3 - 1 = 42.
  return column < kColumns - 1 ? days / 7 : std::max(days / 7 + days % 7 - 1, 0);
}

QRect TScheduleGrid::CellRect(int column, int row) const {
  if (column < 0 || column >= kColumns || row < 0 || row >= kRows) return {};
  // Hour rows scrolled off the top have no rectangle; otherwise they would land on or above the
  // fixed row.
  if (row >= 1 && row < TopRow()) return {};
  const QRect client = Client();
  int x = client.left();
  for (int c = 0; c < column; ++c) x += ColumnWidth(c) + kLineWidth;
  const int step = kRowHeight + kLineWidth;
  // The fixed row stays at the top and the row equal to TopRow() lies one step below it. With top
  // row 4, row 6 starts three steps down.
  const int y = client.top() + (row == 0 ? 0 : step * (1 + row - TopRow()));
  // Cutting at the client area makes cells past the right or bottom edge empty, which PaintCell()
  // skips and CellAt() cannot hit.
  return QRect(x, y, ColumnWidth(column), kRowHeight) & client;
}

// --- drawing

void TScheduleGrid::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  painter.setClipRect(Client());
  for (int column = 0; column < kColumns; ++column) {
    for (int row = 0; row < kRows; ++row) PaintCell(painter, column, row);
  }
  // The frame lies outside the client area, so the clip must go before it is drawn.
  painter.setClipping(false);
  qDrawWinPanel(&painter, rect(), palette(), true);
}

void TScheduleGrid::PaintCell(QPainter& painter, int column, int row) const {
  const QRect cell = CellRect(column, row);
  if (cell.isEmpty()) return;
  if (column >= 1 && row >= 1) {
    // A disabled grid hides its marks behind the window colour but keeps them.
    painter.fillRect(cell, isEnabled() ? (Mark(column, row) ? kAllowed : kRefused)
                                       : palette().color(QPalette::Window));
    return;
  }
  // Fixed cells: a raised button face with its line, the text at the left.
  const QRect full(cell.topLeft(), QSize(ColumnWidth(column), kRowHeight));
  painter.fillRect(full.adjusted(0, 0, kLineWidth, kLineWidth), palette().color(QPalette::Dark));
  qDrawShadePanel(&painter, full, palette(), false, 1, &palette().brush(QPalette::Button));
  painter.setPen(palette().color(QPalette::ButtonText));
  painter.drawText(full.adjusted(kTextMargin, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   CellText(column, row));
}

// --- input

void TScheduleGrid::mousePressEvent(QMouseEvent* event) {
  int column = 0;
  int row = 0;
  if (event->button() == Qt::LeftButton && CellAt(event->position().toPoint(), column, row)) {
    Press(column, row);
  }
  // Any button moves the focus, also when no cell was hit; the grid itself never takes it.
  if (focus_target_) focus_target_->setFocus(Qt::MouseFocusReason);
  event->accept();
}

void TScheduleGrid::wheelEvent(QWheelEvent* event) {
  WheelTurn(event->globalPosition().toPoint(), event->angleDelta().y());
  event->accept();
}

bool TScheduleGrid::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scroll_ && event->type() == QEvent::Wheel) {
    // A turn over the bar moves by the grid's own three rows, not the bar's step. The global
    // position lets the event be passed on without converting coordinates.
    wheelEvent(static_cast<QWheelEvent*>(event));
    return true;
  }
  if (watched == scroll_ && event->type() == QEvent::MouseButtonPress && focus_target_) {
    // The press is not consumed, so the bar can still be dragged or clicked.
    focus_target_->setFocus(Qt::MouseFocusReason);
  }
  return QWidget::eventFilter(watched, event);
}

// The lines between cells belong to no cell. When nothing is hit, column and row keep their
// values.
bool TScheduleGrid::CellAt(const QPoint& point, int& column, int& row) const {
  for (int c = 0; c < kColumns; ++c) {
    for (int r = 0; r < kRows; ++r) {
      if (CellRect(c, r).contains(point)) {
        column = c;
        row = r;
        return true;
      }
    }
  }
  return false;
}

// A heading goes by its own mark, not by the cells under it. If an hour's heading is set and its
// cells were cleared one by one, the first press only clears the heading and the second sets the
// whole row. SetRow() and SetColumn() include the heading, which is what makes the next press go
// the other way.
void TScheduleGrid::Press(int column, int row) {
  if (column >= 1 && row >= 1) {
    marks_[Index(column, row)] ^= 1;
  } else if (column == 0 && row == 0) {
    marks_.fill(Mark(0, 0) ? 0 : 1);
  } else if (column == 0) {
    SetRow(row, !Mark(0, row));
  } else {
    SetColumn(column, !Mark(column, 0));
  }
  update();
}

void TScheduleGrid::SetColumn(int column, bool on) {
  for (int row = 0; row < kRows; ++row) marks_[Index(column, row)] = on ? 1 : 0;
}

void TScheduleGrid::SetRow(int row, bool on) {
  for (int column = 0; column < kColumns; ++column) marks_[Index(column, row)] = on ? 1 : 0;
}

// --- geometry

QRect TScheduleGrid::Client() const {
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  return rect().adjusted(kFrameWidth, kFrameWidth, -kFrameWidth - bar, -kFrameWidth);
}

int TScheduleGrid::VisibleRows() const {
  const int step = kRowHeight + kLineWidth;
  // One step is taken off for the fixed row and a partly visible row is not counted: a height of
  // 10 steps shows 9 hours. At least 1 keeps the page step usable in a tiny window.
  return std::max((Client().height() - step) / step, 1);
}

void TScheduleGrid::UpdateScrollRange() {
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  scroll_->setGeometry(width() - kFrameWidth - bar, kFrameWidth, bar,
                       std::max(height() - 2 * kFrameWidth, 0));
  const int visible = VisibleRows();
  // At the maximum the last hour is the bottom full row; if all hours fit, the range is 0 to 0.
  scroll_->setRange(0, std::max(kRows - 1 - visible, 0));
  scroll_->setPageStep(visible);
}

void TScheduleGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  UpdateScrollRange();
}

void TScheduleGrid::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A new font changes the width of the hour column and a new style that of the bar; enabling
  // changes the cell colours.
  if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange ||
      event->type() == QEvent::StyleChange) {
    UpdateScrollRange();
    update();
  }
}

}  // namespace zul
