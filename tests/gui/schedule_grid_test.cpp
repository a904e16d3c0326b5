/*
 * Drives a real TScheduleGrid with simulated presses and wheel turns and checks its marks, painted
 * colours, column widths and scrolling. The init slot builds a new window for each test; a typical
 * test then loads a table with SetMarks, acts through Press or WheelTurn, and reads the result
 * through Mark, Marks, TopRow or Shown. Column 0 holds the hour labels and row 0 the day labels,
 * and these cells carry marks of their own.
 */
#include "desktop/schedule_grid.h"
#include "tests/gui/modal_steps.h"

#include <QGroupBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace zul::test {
namespace {

constexpr QColor kGreen{0, 128, 0};
constexpr QColor kRed{255, 0, 0};

// Cells are stored column by column, 25 to a column: the label row 0 and then 24 hours. Column 3,
// row 11 is 3 * 25 + 11 = 86, and the last cell, column 7, row 24, is 199.
int Index(int column, int row) {
  return column * 25 + row;
}

}  // namespace

class ScheduleGridTest : public QObject {
  Q_OBJECT

 private:
  // Only the window is owned here. The raw pointers below are its descendants, deleted with it, so
  // they are valid between init and cleanup.
  std::unique_ptr<QWidget> window_;
  QGroupBox* box_ = nullptr;
  QPushButton* other_ = nullptr;
  TScheduleGrid* grid_ = nullptr;

  // A press as the window system delivers it, on the middle of a cell.
  void Press(int column, int row, Qt::MouseButton button = Qt::LeftButton) {
    const QRect cell = grid_->CellRect(column, row);
    // A row scrolled out of view has an empty rectangle. On failure QVERIFY2 returns from this
    // helper only, and the calling test carries on.
    QVERIFY2(!cell.isEmpty(), "cell out of view");
    QTest::mousePress(grid_, button, Qt::NoModifier, cell.center());
    QTest::mouseRelease(grid_, button, Qt::NoModifier, cell.center());
  }
  QColor Shown(int column, int row) const {
    // The grabbed image is measured in device pixels and CellRect in logical ones: at ratio 2,
    // logical (50, 20) is read at (100, 40).
    return grid_->grab().toImage().pixelColor(grid_->CellRect(column, row).center() *
                                              grid_->devicePixelRatio());
  }
  int Set(int column) const {
    int count = 0;
    for (int row = 0; row < 25; ++row) count += grid_->Mark(column, row);
    return count;
  }

 private slots:
  void init() {
    window_ = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window_.get());
    box_ = new QGroupBox("schedule");
    other_ = new QPushButton("other");
    layout->addWidget(other_);
    layout->addWidget(box_);
    auto* inner = new QVBoxLayout(box_);
    grid_ = new TScheduleGrid;
    // This height leaves nine hour rows in view below the day labels. The wheel test relies on
    // that for its last top row, 16.
    grid_->setFixedSize(433, 172);
    inner->addWidget(grid_);
    grid_->SetFocusTarget(box_);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }

  void cleanup() { window_.reset(); }

  void headersShowTheDaysAndTheHours() {
    const char* days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    for (int column = 1; column <= 7; ++column) {
      QCOMPARE(TScheduleGrid::CellText(column, 0), QString(days[column - 1]));
    }
    QCOMPARE(TScheduleGrid::CellText(0, 1), QString("00:00-01:00"));
    QCOMPARE(TScheduleGrid::CellText(0, 10), QString("09:00-10:00"));
    QCOMPARE(TScheduleGrid::CellText(0, 24), QString("23:00-24:00"));
    QCOMPARE(TScheduleGrid::CellText(0, 0), QString());
    QCOMPARE(TScheduleGrid::CellText(3, 5), QString());
  }

  void columnWidthsFollowTheGridWidth_data() {
    QTest::addColumn<int>("width");
    for (int width : {433, 440, 300}) QTest::newRow(qPrintable(QString::number(width))) << width;
  }

  void columnWidthsFollowTheGridWidth() {
    QFETCH(int, width);
    grid_->setFixedWidth(width);
    const int hours = grid_->fontMetrics().horizontalAdvance("23:00-24:00") + 5;
    const int w = width - hours - grid_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 11;
    QCOMPARE(grid_->ColumnWidth(0), hours);
    for (int column = 1; column <= 6; ++column) QCOMPARE(grid_->ColumnWidth(column), w / 7);
    // The last day takes the remainder less one pixel. With w = 300 the first six are 42 wide and
    // the last is 42 + 6 - 1 = 47.
    QCOMPARE(grid_->ColumnWidth(7), w / 7 + w % 7 - 1);
    QCOMPARE(grid_->CellRect(1, 1).height(), 16);
    // The last column ends at the border's inner edge, beside the scroll bar.
    QCOMPARE(grid_->CellRect(7, 0).right() + 2, grid_->findChild<QScrollBar*>()->x() - 0);
  }

  void marksMapOntoTheTableByte() {
    TScheduleList table{};
    // Loading 7 and reading back 1 shows that a nonzero byte counts as a mark and is not kept as
    // it came.
    table[Index(3, 11)] = 7;  // Wednesday 10:00
    table[Index(0, 0)] = 1;
    grid_->SetMarks(table);
    QVERIFY(grid_->Mark(3, 11));
    QVERIFY(grid_->Mark(0, 0));
    QVERIFY(!grid_->Mark(3, 12));
    TScheduleList expected{};
    expected[Index(3, 11)] = 1;
    expected[Index(0, 0)] = 1;
    QVERIFY(grid_->Marks() == expected);
  }

  void aDataCellToggles() {
    TScheduleList ones;
    ones.fill(1);
    grid_->SetMarks(ones);
    Press(2, 5);
    QVERIFY(!grid_->Mark(2, 5));
    QCOMPARE(Shown(2, 5), kRed);
    QCOMPARE(Shown(2, 6), kGreen);
    Press(2, 5);
    QVERIFY(grid_->Mark(2, 5));
    QCOMPARE(Shown(2, 5), kGreen);
  }

  void theDayLabelClearsAndSetsItsColumn() {
    TScheduleList ones;
    ones.fill(1);
    grid_->SetMarks(ones);
    QCOMPARE(TScheduleGrid::CellText(3, 0), QString("Wed"));
    // The label's own mark decides the direction. It is set here, so the first press clears the
    // column, label included; the second finds it clear and sets the 25 cells again.
    Press(3, 0);
    QCOMPARE(Set(3), 0);
    QCOMPARE(Set(2), 25);
    QCOMPARE(Set(4), 25);
    Press(3, 0);
    QCOMPARE(Set(3), 25);
  }

  void theHourLabelAndTheCornerToggleTheirCells() {
    TScheduleList table{};
    grid_->SetMarks(table);
    Press(0, 3);  // clear label: sets the whole row
    for (int column = 0; column < 8; ++column) QVERIFY(grid_->Mark(column, 3));
    QVERIFY(!grid_->Mark(1, 2));
    Press(0, 3);
    for (int column = 0; column < 8; ++column) QVERIFY(!grid_->Mark(column, 3));

    // One marked cell tells setting apart from flipping: if the corner inverted each cell, this
    // one would end up clear.
    table[Index(5, 9)] = 1;
    grid_->SetMarks(table);
    Press(0, 0);  // the corner is clear: every mark is set
    TScheduleList ones;
    ones.fill(1);
    QVERIFY(grid_->Marks() == ones);
    Press(0, 0);
    QVERIFY(grid_->Marks() == TScheduleList{});
  }

  void onlyThePrimaryButtonActsButEveryPressMovesTheFocus() {
    TScheduleList ones;
    ones.fill(1);
    grid_->SetMarks(ones);
    // Focus starts on the other button, so the group box can have it afterwards only if the press
    // moved it.
    other_->setFocus();
    Press(2, 2, Qt::RightButton);
    QVERIFY(grid_->Mark(2, 2));
    QVERIFY(box_->hasFocus());

    other_->setFocus();
    // Outside every cell: the line after a cell, and the border.
    const QRect cell = grid_->CellRect(1, 1);
    QTest::mouseClick(grid_, Qt::LeftButton, Qt::NoModifier,
                      QPoint(cell.right() + 1, cell.center().y()));
    QTest::mouseClick(grid_, Qt::LeftButton, Qt::NoModifier,
                      QPoint(1, 1));  // QTest reads (0, 0) as the middle
    QVERIFY(grid_->Marks() == ones);
    QVERIFY(box_->hasFocus());
  }

  void aDisabledGridShowsTheFaceColour() {
    TScheduleList table{};
    table[Index(1, 1)] = 1;
    grid_->SetMarks(table);
    QCOMPARE(Shown(1, 1), kGreen);
    QCOMPARE(Shown(1, 2), kRed);
    grid_->setEnabled(false);
    const QColor face = grid_->palette().color(QPalette::Window);
    QCOMPARE(Shown(1, 1), face);
    QCOMPARE(Shown(1, 2), face);
    // Enabling again brings the green back: the marks were hidden, not lost.
    grid_->setEnabled(true);
    QCOMPARE(Shown(1, 1), kGreen);
  }

  void theWheelScrollsThreeRowsWithinItsLimits() {
    const QPoint over = grid_->mapToGlobal(grid_->rect().center());
    QCOMPARE(grid_->TopRow(), 1);
    QVERIFY(grid_->WheelTurn(over, 120));  // away from the user: up, already at the top
    QCOMPARE(grid_->TopRow(), 1);
    QVERIFY(grid_->WheelTurn(over, -120));
    QCOMPARE(grid_->TopRow(), 4);
    QVERIFY(grid_->WheelTurn(over, -15));  // the sign counts, not the size
    QCOMPARE(grid_->TopRow(), 7);
    // From 7 the top row goes to 10, 13 and 16 and then stays, with row 24, the last hour, at the
    // bottom.
    for (int turn = 0; turn < 5; ++turn) grid_->WheelTurn(over, -120);
    QCOMPARE(grid_->TopRow(), 16);
    QVERIFY(grid_->WheelTurn(over, 240));
    QCOMPARE(grid_->TopRow(), 13);
    QVERIFY(grid_->CellRect(1, 12).isEmpty());
    QVERIFY(!grid_->CellRect(1, 13).isEmpty());
    QVERIFY(!grid_->CellRect(1, 0).isEmpty());  // the day labels stay

    // A turn over another widget, or over a disabled grid, is refused and moves nothing.
    QVERIFY(!grid_->WheelTurn(other_->mapToGlobal(QPoint(2, 2)), -120));
    QCOMPARE(grid_->TopRow(), 13);
    grid_->setEnabled(false);
    QVERIFY(!grid_->WheelTurn(over, -120));
    QCOMPARE(grid_->TopRow(), 13);
  }

  void aPressOnAScrolledRowActsOnThatRow() {
    TScheduleList ones;
    ones.fill(1);
    grid_->SetMarks(ones);
    const QPoint over = grid_->mapToGlobal(grid_->rect().center());
    grid_->WheelTurn(over, -120);
    grid_->WheelTurn(over, -120);
    QCOMPARE(grid_->TopRow(), 7);
    // Row 7 now lies where row 1 was before scrolling. Row 1 keeping its mark shows that the press
    // took the scroll position into account.
    Press(4, 7);
    QVERIFY(!grid_->Mark(4, 7));
    QVERIFY(grid_->Mark(4, 1));
  }
};

}  // namespace zul::test

QTEST_MAIN(zul::test::ScheduleGridTest)
#include "schedule_grid_test.moc"
