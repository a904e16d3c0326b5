#include "desktop/main_window.h"

#include "desktop/splitter_bar.h"
#include "desktop/zul_controller.h"
#include "engine/zul_globals.h"
#include "tests/gui/window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTreeView>

namespace zul::test {

class MainWindowLayoutTest : public QObject {
  Q_OBJECT

 private:
  QWidget* Bar() const { return f_.Control<QWidget>("RxSplitter1"); }
  int BarTop() const { return Bar()->mapTo(f_.window.get(), QPoint()).y(); }
  int LogHeight() const { return f_.Control<QWidget>("Panel3")->height(); }
  QTreeView* List() const { return f_.Control<QTreeView>("ListView1"); }
  int ListTop() const { return List()->mapTo(f_.window.get(), QPoint()).y(); }

  // Drags the bar by its empty middle to client height y.
  void DragBarTo(int y) {
    QWidget* bar = Bar();
    const QPoint grip(bar->width() / 2, bar->height() / 2);
    const QPoint to = bar->mapFrom(f_.window.get(), QPoint(0, y)) + QPoint(grip.x(), 0);
    auto send = [bar](QEvent::Type type, const QPoint& at, Qt::MouseButtons held) {
      QMouseEvent event(type, at, bar->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
      QApplication::sendEvent(bar, &event);
    };
    send(QEvent::MouseButtonPress, grip, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
  }

  WindowFixture f_;

 private slots:
  void init() { f_.Prepare(); }
  void cleanup() { f_.Release(); }

  // Three rows of the list always show above the bar, 50 pixels of log below it, and the
  // window cannot be made smaller than that.
  void theBarStaysBetweenItsLimits() {
    TZul& window = f_.Open();
    const int rowHeight = List()->sizeHintForRow(0);
    QCOMPARE(window.TopLimit(), ListTop() + 3 * rowHeight + 2 * List()->frameWidth());
    QCOMPARE(Bar()->height(), f_.Control<QWidget>("Button2")->height() + 6);
    QCOMPARE(window.minimumHeight(), window.TopLimit() + Bar()->height() + TZul::kBottomLimit);
    // The list reaches down to the bar.
    QCOMPARE(ListTop() + List()->height(), BarTop());

    DragBarTo(0);
    QCOMPARE(BarTop(), window.TopLimit());
    DragBarTo(window.height());
    QCOMPARE(LogHeight(), TZul::kBottomLimit);
    QCOMPARE(BarTop() + Bar()->height() + LogHeight(), window.height());
  }

  // Growing gives the list the room; shrinking takes it from the list until the bar reaches its
  // limit, and then from the log panel.
  void resizingMovesTheBarBeforeItShrinksTheLog() {
    TZul& window = f_.Open();
    const int log = LogHeight();
    window.resize(window.width(), window.height() + 100);
    QTRY_COMPARE(BarTop() + Bar()->height() + LogHeight(), window.height());
    QCOMPARE(LogHeight(), log);

    window.resize(window.width(), window.TopLimit() + Bar()->height() + log + 10);
    QTRY_COMPARE(BarTop() + Bar()->height() + LogHeight(), window.height());
    QCOMPARE(LogHeight(), log);
    window.resize(window.width(), window.TopLimit() + Bar()->height() + log - 30);
    QTRY_COMPARE(BarTop(), window.TopLimit());
    QCOMPARE(LogHeight(), log - 30);
    window.resize(window.width(), 10);
    QTRY_COMPARE(window.height(), window.minimumHeight());
    QCOMPARE(LogHeight(), TZul::kBottomLimit);
  }

  // Our fonts may be wider than the design's: then the window is wider too, and no text of it
  // is ever cut, not even a long user name or address that comes later.
  void noTextIsClipped() {
    TZul& window = f_.Open();
    QVERIFY(window.width() >= 377);
    QCOMPARE(window.minimumWidth(), window.width());
    f_.controller->ChangeAccount("a.rather.long.mailbox.name@subscriber.example.com", "demo");
    emit f_.controller->AddressLabelChanged(QString("NAT/Router/Proxy 203.0.113.254"));
    QApplication::processEvents();
    for (QWidget* control : window.findChildren<QWidget*>()) {
      const QString text = control->property("text").toString();
      if (text.isEmpty() || !control->isVisibleTo(&window)) continue;
      QVERIFY2(control->width() >= control->minimumSizeHint().width(),
               qPrintable(control->objectName()));
      QVERIFY2(control->height() >= control->minimumSizeHint().height(),
               qPrintable(control->objectName()));
    }
  }
};

}  // namespace zul::test

QTEST_MAIN(zul::test::MainWindowLayoutTest)
#include "main_window_layout_test.moc"
