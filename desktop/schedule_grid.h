#pragma once

#include "engine/schedule_list.h"

#include <QPointer>
#include <QWidget>

class QScrollBar;

namespace zul {

// The weekly schedule as a grid of 8 columns × 25 rows, one mark per cell, mapped one to one
// onto TScheduleList (column c, row r is byte c × 25 + r). Row 0 (the days) and column 0 (the
// hours) stay in place while the hour rows scroll; their marks are the state of the header
// toggles. A data cell shows green when allowed and red when refused while the grid is
// enabled, and the face colour while it is disabled, so that the table disappears. The grid
// never keeps the focus: after any press it hands it to the focus target.
class TScheduleGrid : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kColumns = 8;
  static constexpr int kRows = 25;
  static constexpr int kRowHeight = 16;
  static constexpr int kLineWidth = 1;    // the line after each cell
  static constexpr int kFrameWidth = 2;   // the sunken border
  static constexpr int kLastTopRow = 16;  // the wheel keeps the first scrolling row up to here

  explicit TScheduleGrid(QWidget* parent = nullptr);

  void SetMarks(const TScheduleList& marks);  // non-zero is a set mark
  TScheduleList Marks() const;                // 1 for a set mark, 0 for a clear one
  bool Mark(int column, int row) const;

  void SetFocusTarget(QWidget* target);

  // Room for the hour labels, seven days of 40 pixels and the fixed row with nine hour rows.
  QSize sizeHint() const override;

  // The wheel rule: while the grid is enabled and globalPos lies over it, the first visible
  // scrolling row moves by 3 rows against the sign of delta (a turn away from the user scrolls
  // up), kept within 1 and kLastTopRow. Returns whether it acted.
  bool WheelTurn(const QPoint& globalPos, int delta);

  // The text of a fixed cell: the day of a column in row 0, the hours of a row in column 0.
  static QString CellText(int column, int row);

  int TopRow() const;  // the first visible scrolling row, 1 at the top
  int ColumnWidth(int column) const;
  // Where a cell is drawn, in the grid's coordinates; empty while it is scrolled out of view.
  QRect CellRect(int column, int row) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QRect Client() const;  // inside the border, left of the scroll bar
  int VisibleRows() const;
  void UpdateScrollRange();
  bool CellAt(const QPoint& point, int& column, int& row) const;
  void Press(int column, int row);
  void SetColumn(int column, bool on);
  void SetRow(int row, bool on);
  void PaintCell(QPainter& painter, int column, int row) const;

  TScheduleList marks_{};
  QScrollBar* scroll_;
  QPointer<QWidget> focus_target_;
};

}  // namespace zul
