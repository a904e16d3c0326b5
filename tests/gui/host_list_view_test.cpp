/*
 * Sends mouse and wheel events to the host list in an open window and checks the pixels, cursor,
 * member hint, ticks and scroll positions that follow. A test finds its row by name through the
 * controller, turns it into a point with the delegate's own label rectangle and the font's
 * metrics, sends the event to the viewport and reads the result back. init() loads the same rows
 * for each test, and the tests that need other rows load them over these.
 */
#include "desktop/host_list_delegate.h"
#include "desktop/host_list_model.h"
#include "desktop/log_view.h"
#include "desktop/main_window.h"
#include "desktop/member_hint.h"
#include "desktop/zul_controller.h"
#include "engine/main_window.h"
#include "tests/gui/window_fixture.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>
#include <QWheelEvent>

#include <string>

namespace zul::test {

class HostListViewTest : public QObject {
  Q_OBJECT

 private:
  QTreeView* List() const { return f_.Control<QTreeView>("ListView1"); }
  QWidget* Viewport() const { return List()->viewport(); }
  // The cast is unchecked: the list must carry a THostListDelegate as its item delegate.
  THostListDelegate* Delegate() const {
    return static_cast<THostListDelegate*>(List()->itemDelegate());
  }
  QModelIndex Row(int row) const { return List()->model()->index(row, 0); }
  // Asks the delegate for the rectangle instead of repeating its layout here, so the tests measure
  // where the label really goes.
  QRect Label(int row) const {
    return Delegate()->LabelRect(Delegate()->OptionFor(*List(), Row(row)), Row(row));
  }
  // Paints the viewport at once, without waiting for a paint event. The tests use widget
  // coordinates as pixel positions in this picture, which holds at a device pixel ratio of 1.
  QImage Shown() const { return Viewport()->grab().toImage(); }
  Qt::CursorShape Cursor() const { return Viewport()->cursor().shape(); }
  QColor Base() const { return List()->palette().color(QPalette::Base); }

  // Mouse input as the viewport gets it from the window system.
  void Mouse(QEvent::Type type, const QPoint& point, Qt::MouseButton button = Qt::NoButton) {
    // Qt reports the buttons still down after the event: a press includes its own button, a
    // release no longer does, and a move here has none.
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? button : Qt::NoButton;
    QMouseEvent event(type, point, Viewport()->mapToGlobal(point), button, held, Qt::NoModifier);
    // Delivered synchronously, so a test can check the cursor or the hint on its next line.
    QApplication::sendEvent(Viewport(), &event);
  }
  void Click(const QPoint& point) {
    Mouse(QEvent::MouseButtonPress, point, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, point, Qt::LeftButton);
  }

  // A point on the member count of a group row, and one on its caption.
  QPoint OnCount(int row) const {
    const QFontMetrics metrics(List()->font());
    const QModelIndex index = Row(row);
    // The text before the count ends where the count begins; one pixel more puts the point inside
    // the count's first digit.
    const int x = Label(row).left() + THostListDelegate::kTextIndent +
                  metrics.horizontalAdvance(THostListDelegate::CountPrefix(index)) + 1;
    return QPoint(x, Label(row).center().y());
  }
  QPoint OnCaption(int row) const {
    return QPoint(Label(row).left() + THostListDelegate::kTextIndent + 2, Label(row).center().y());
  }

  // White and grey fail on red and green; pure blue (0, 0, 255) passes.
  static bool IsBlue(const QColor& c) { return c.blue() > 150 && c.red() < 110 && c.green() < 110; }
  // Pure blue has a lightness of about 127, so blue pixels count as ink too.
  static bool IsInk(const QColor& c) { return c.lightness() < 160; }

  // The columns of rect in image that hold pixels matching test.
  template <typename Test>
  static std::vector<int> Columns(const QImage& image, const QRect& rect, Test test) {
    // Filled from left to right with each column at most once, so front() and back() are the outer
    // edges of what matched. Stays empty when nothing does.
    std::vector<int> columns;
    for (int x = rect.left(); x <= rect.right(); ++x)
      for (int y = rect.top(); y <= rect.bottom(); ++y)
        if (test(image.pixelColor(x, y))) {
          columns.push_back(x);
          break;
        }
    return columns;
  }

  WindowFixture f_;

 private slots:
  void init() {
    f_.Prepare();
    f_.Open();
    // One group with two members and three hosts, with "www" ticked from the start.
    f_.LoadRows("office,-.pc1|office,pc2|-.www|www|laptop|", "www|");
  }
  void cleanup() { f_.Release(); }

  // --- drawing

  // A host caption loses its first "-."; the label is the program's alone: nothing of the
  // list's own caption before the text's indent, and the same picture for the same caption.
  void hostRowsShowTheirCaptionFiveInWithoutDashDot() {
    THostListModel& rows = f_.controller->HostList();
    // The two names differ only in the leading "-.", so both rows must show "www".
    const int dashed = rows.RowOf(f_.controller->FindItem("-.www", false));
    const int plain = rows.RowOf(f_.controller->FindItem("www", false));
    QCOMPARE(Row(dashed).data().toString(), QString("www"));
    const QImage shown = Shown();
    const QRect label = Label(dashed);
    QVERIFY(!label.isEmpty());
    // The scaling only evens out a difference in label size, since images of unequal size never
    // compare equal.
    QCOMPARE(shown.copy(label), shown.copy(Label(plain)).scaled(label.size()));
    const std::vector<int> ink = Columns(shown, label, IsInk);
    QVERIFY(!ink.empty());
    QVERIFY2(ink.front() >= label.left() + THostListDelegate::kTextIndent,
             qPrintable(QString::number(ink.front() - label.left())));
    // Two pixels of slack for the blank edge that a font may leave before its first letter.
    QVERIFY(ink.front() <= label.left() + THostListDelegate::kTextIndent + 2);
    // The tick box and the status image sit before the label.
    QVERIFY(!Columns(shown, QRect(0, label.top(), label.left(), label.height()), IsInk).empty());
  }

  void groupRowsShowTheirCountInBlue() {
    const int office = f_.controller->HostList().RowOf(f_.controller->FindItem("office", true));
    QCOMPARE(Row(office).data().toString(), QString("office"));
    QCOMPARE(Row(office).data(THostListModel::MemberCountRole).toInt(), 2);
    const QFontMetrics metrics(List()->font());
    const QRect label = Label(office);
    const int x = label.left() + THostListDelegate::kTextIndent;
    // The digit 2 fills the columns from the end of "office (" up to, but not including, the end
    // of "office (2". Blue outside that span means that more than the count was coloured.
    const int countFrom = x + metrics.horizontalAdvance("office (");
    const int countTo = x + metrics.horizontalAdvance("office (2");
    const QImage shown = Shown();
    const std::vector<int> blue = Columns(shown, label, IsBlue);
    QVERIFY(!blue.empty());
    QVERIFY2(blue.front() >= countFrom && blue.back() < countTo,
             qPrintable(QString("%1..%2 not in %3..%4")
                            .arg(blue.front())
                            .arg(blue.back())
                            .arg(countFrom)
                            .arg(countTo)));
    const std::vector<int> ink = Columns(shown, label, IsInk);
    // The caption before the count and the text after it must be drawn as well, so the ink has to
    // reach past the digit on both sides.
    QVERIFY(ink.front() < countFrom && ink.back() >= countTo);
  }

  void headerRowsAreALineWithTheirCaptionCentred() {
    const QImage shown = Shown();
    const QRect row = List()->visualRect(Row(THostListModel::kGroupHeaderRow));
    // The line runs one pixel below the middle: a row with top 0 and height 18 has it at y = 10.
    const int y = row.top() + row.height() / 2 + 1;
    auto isLine = [&](int x) {
      return shown.pixelColor(x, y) == THostListDelegate::kHeaderLineColour;
    };
    // These four checks pin the line's ends to three pixels inside the row, and they also stop the
    // two loops below, which have no bound of their own.
    QVERIFY(!isLine(row.left() + 2));
    QVERIFY(isLine(row.left() + 3));
    QVERIFY(isLine(row.right() - 3));
    QVERIFY(!isLine(row.right() - 2));
    // The caption's background interrupts the line in the middle of the row.
    int from = row.left() + 3, to = row.right() - 3;
    while (isLine(from)) ++from;
    while (isLine(to)) --to;
    // Fails for an unbroken line: from would then stop at right - 2 and to at left + 2, the wrong
    // way round.
    QVERIFY(from < to);
    // The pieces of line on both sides of the caption may differ by two pixels, which leaves room
    // for rounding when the caption is centred.
    QVERIFY(qAbs((from - row.left()) - (row.right() - to)) <= 2);
    // No tick box and no image: left of the line nothing but the background.
    for (int x = row.left(); x < row.left() + 3; ++x)
      for (int yy = row.top(); yy <= row.bottom(); ++yy) QCOMPARE(shown.pixelColor(x, yy), Base());
  }

  // --- the count link and the member hint

  void countLinkShowsTheMembersUntilThePointerMovesAway() {
    const int office = f_.controller->HostList().RowOf(f_.controller->FindItem("office", true));
    auto* hint = f_.Control<TMemberHint>("MemberHint");
    Mouse(QEvent::MouseMove, OnCaption(office));
    QCOMPARE(Cursor(), Qt::ArrowCursor);
    // -1 stands for no count under the pointer; otherwise the value is the row, as checked after
    // the next move.
    QCOMPARE(Delegate()->HoveredCount(), -1);
    const QPoint count = OnCount(office);
    Mouse(QEvent::MouseMove, count);
    QCOMPARE(Cursor(), Qt::PointingHandCursor);
    QCOMPARE(Delegate()->HoveredCount(), office);

    Click(count);
    QVERIFY(hint->isVisible());
    // The members lose their "-." just as host rows do: the first was loaded as "-.pc1".
    QCOMPARE(hint->Members(), (QStringList{"pc1", "pc2"}));
    const QFontMetrics metrics(hint->font());
    const QPoint screen = Viewport()->mapToGlobal(count);
    const int width = metrics.horizontalAdvance("pc1") + 10;
    QCOMPARE(hint->geometry(),
             QRect(screen.x() - width / 2, screen.y(), width, 2 * metrics.height() + 3));
    QCOMPARE(Cursor(), Qt::BlankCursor);

    // Two pixels off in both directions is still within the tolerance, so the hint stays open and
    // the pointer stays hidden.
    Mouse(QEvent::MouseMove, count + QPoint(2, -2));
    QVERIFY(hint->isVisible());
    QCOMPARE(Cursor(), Qt::BlankCursor);
    // Three pixels away the members go, and the pointer, still on the count, shows the hand.
    Mouse(QEvent::MouseMove, count + QPoint(0, 3));
    QVERIFY(!hint->isVisible());
    QCOMPARE(Cursor(), Qt::PointingHandCursor);

    // The hint opens under the pointer; where the window system hands it the pointer's moves,
    // they count as moves over the list.
    Click(count);
    QVERIFY(hint->isVisible());
    // The same three pixels as before, now in screen coordinates, because the event goes to the
    // hint and has to be mapped into its own coordinates.
    const QPoint below = screen + QPoint(0, 3);
    QMouseEvent overHint(QEvent::MouseMove, hint->mapFromGlobal(below), below, Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(hint, &overHint);
    QVERIFY(!hint->isVisible());
  }

  void captionsAndHostRowsShowNoMembers() {
    const int office = f_.controller->HostList().RowOf(f_.controller->FindItem("office", true));
    const int laptop = f_.controller->HostList().RowOf(f_.controller->FindItem("laptop", false));
    // The last point lies where a count would begin if the host row had one.
    for (const QPoint& point : {OnCaption(office), OnCaption(laptop), OnCount(laptop)}) {
      Mouse(QEvent::MouseMove, point);
      QCOMPARE(Cursor(), Qt::ArrowCursor);
      Click(point);
      QVERIFY(!f_.Control<TMemberHint>("MemberHint")->isVisible());
    }
  }

  // --- ticks, focus, menu

  void aTickInTheBoxReachesTheController() {
    const int laptop = f_.controller->HostList().RowOf(f_.controller->FindItem("laptop", false));
    QStyleOptionViewItem option = Delegate()->OptionFor(*List(), Row(laptop));
    // The style reserves a rectangle for the tick box only when this flag is set; without it there
    // would be no box to aim at.
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box =
        List()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, List());
    Click(box.center());
    QVERIFY(f_.controller->HostList().Ticked(laptop));
    // The tick is stored as well: "laptop" joins "www", which init() had ticked.
    QCOMPARE(Globals->Registry.ReadString("Checked"), std::string("www|laptop|"));
  }

  void theListHandsTheFocusToTheLog() {
    f_.window->activateWindow();
    // A widget gets the application's focus only in the active window, so the test waits for the
    // activation before it sets the focus.
    QVERIFY(QTest::qWaitForWindowActive(f_.window.get()));
    List()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), f_.Control<QWidget>("Console"));
  }

  void listMenuEntriesFollowTheTicksAndTheRequest_data() {
    QTest::addColumn<QString>("checked");
    QTest::addColumn<bool>("headersOnly");
    QTest::addColumn<bool>("underWay");
    QTest::addColumn<bool>("checkAll");
    QTest::addColumn<bool>("uncheckAll");
    QTest::newRow("no rows") << "" << true << false << false << false;
    QTest::newRow("none ticked") << "" << false << false << true << false;
    QTest::newRow("some ticked") << "www|" << false << false << true << true;
    // The stored names are used, so "-.www" keeps its prefix, and the group has one entry of its
    // own instead of one for each member.
    QTest::newRow("all ticked") << "office|-.www|www|laptop|" << false << false << false << true;
    // A tick is present, yet both entries are off: the running request outweighs the ticks.
    QTest::newRow("request under way") << "www|" << false << true << false << false;
  }

  void listMenuEntriesFollowTheTicksAndTheRequest() {
    QFETCH(QString, checked);
    QFETCH(bool, headersOnly);
    QFETCH(bool, underWay);
    QFETCH(bool, checkAll);
    QFETCH(bool, uncheckAll);
    if (headersOnly) {
      f_.controller->ResetHostList();
    } else {
      f_.LoadRows("office,-.pc1|office,pc2|-.www|www|laptop|", checked.toStdString());
    }
    if (underWay) MainWindow->DisableEditButtons();
    auto* menu = f_.Control<QMenu>("PopupMenu1");
    // QMenu emits this just before it opens. Emitting it by hand lets the entries be brought up to
    // date without a popup on the screen.
    emit menu->aboutToShow();
    QCOMPARE(f_.Control<QAction>("CheckAllItems1")->isEnabled(), checkAll);
    QCOMPARE(f_.Control<QAction>("UncheckAllItems1")->isEnabled(), uncheckAll);
    QCOMPARE(f_.Control<QAction>("RefreshHostList1")->isEnabled(), !underWay);
    QCOMPARE(f_.Control<QAction>("UpdateNow1")->isEnabled(), !underWay);
    // Expected in each case of the table, even while a request is under way.
    QVERIFY(f_.Control<QAction>("ManageHostList1")->isEnabled());
  }

  // --- the wheel

  void theWheelScrollsWhatIsUnderThePointer_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("delta");
    // 120 is one notch of a common wheel, in eighths of a degree; a negative value turns towards
    // the user and scrolls down.
    QTest::newRow("list, down") << "ListView1" << -120;
    QTest::newRow("list, up") << "ListView1" << 120;
    QTest::newRow("log, up") << "Console" << 120;
    QTest::newRow("log, down") << "Console" << -120;
    // Over a widget that cannot scroll, neither the list nor the log may move.
    QTest::newRow("label") << "Label8" << -120;
    QTest::newRow("list scroll bar") << "ListView1 bar" << -120;
  }

  void theWheelScrollsWhatIsUnderThePointer() {
    QFETCH(QString, target);
    QFETCH(int, delta);
    std::string hosts;
    for (int i = 0; i < 60; ++i) hosts += "host" + std::to_string(i) + "|";
    f_.LoadRows(hosts);
    auto* console = f_.Control<TLogView>("Console");
    // With smooth scrolling the bar would reach its value only later, and the comparisons below
    // read it at once.
    console->SetSmoothScrolling(false);
    for (int i = 0; i < 80; ++i) console->AddMessage("line " + std::to_string(i));
    QScrollBar* listBar = List()->verticalScrollBar();
    QScrollBar* logBar = console->verticalScrollBar();
    QTRY_VERIFY(listBar->maximum() > 0 && logBar->maximum() > 0);
    // Both bars start halfway, so that a notch has room in either direction and is not cut off at
    // an end.
    listBar->setValue(listBar->maximum() / 2);
    logBar->setValue(logBar->maximum() / 2);
    const int listBefore = listBar->value(), logBefore = logBar->value();

    QWidget* receiver = target == "ListView1" ? Viewport()
                        : target == "Console" ? console->viewport()
                        : target == "Label8"  ? f_.Control<QWidget>("Label8")
                                              : static_cast<QWidget*>(listBar);
    const QPoint point = receiver->rect().center();
    QWheelEvent wheel(point, receiver->mapToGlobal(point), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(receiver, &wheel);
    // The event must be consumed over the label too, where nothing scrolls.
    QVERIFY(wheel.isAccepted());

    const int direction = delta > 0 ? 1 : -1;
    // True for the list's scroll bar as well, whose target name begins the same way.
    const bool overList = target.startsWith("ListView1");
    const int rowHeight = List()->sizeHintForRow(0);
    // Three rows for a notch: with rows 18 high, a delta of -120 gives direction -1 and raises the
    // value by 54.
    QCOMPARE(listBar->value(), overList ? listBefore - 3 * rowHeight * direction : listBefore);
    // The log's step is three lines of the window's font, not of the log's own.
    const int line = QFontMetrics(f_.window->font()).height();
    QCOMPARE(logBar->value(), target == "Console" ? logBefore - 3 * line * direction : logBefore);
  }
};

}  // namespace zul::test

// The class with Q_OBJECT sits in a source file, so moc's output has to be included after it;
// without that the meta-object is undefined.
QTEST_MAIN(zul::test::HostListViewTest)
#include "host_list_view_test.moc"
