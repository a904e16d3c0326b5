/*
 * Feeds markup to a log view that stands alone, without a main window, and reads back the shown
 * text, the signals, the scroll bar, the clipboard and the painted pixels. init() makes a new
 * visible view for each test, while the clock and the default locale are set once for the whole
 * class, which makes the "[Mon 10:05]" prefix predictable. A test that changes either must restore
 * it, or the tests after it see other prefixes.
 */
#include "desktop/log_view.h"

#include "platform/clock.h"
#include "platform/log_markup.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QGuiApplication>
#include <QRawFont>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <memory>
#include <string>

namespace zul::test {

class LogViewTest : public QObject {
  Q_OBJECT

 private:
  // Takes the place of an image in the shown text, so an image counts as one character in
  // positions.
  static constexpr QChar kImage = QChar::ObjectReplacementCharacter;

  std::unique_ptr<TLogView> view_;

  // -1 while the view is empty.
  int Last() const { return view_->MessageCount() - 1; }
  QString Line(int n) const { return view_->ShownText(n); }
  QString LastLine() const { return Line(Last()); }
  QScrollBar* Bar() const { return view_->verticalScrollBar(); }
  QPoint PointOf(const QString& text) const {
    // Finds the first occurrence in the newest message, in viewport coordinates; the text must
    // occur there, as indexOf gives -1 otherwise.
    return view_->PointOf(Last(), LastLine().indexOf(text));
  }
  QImage Shown() const { return view_->viewport()->grab().toImage(); }

  // The darkest pixel within a few pixels of `at`: a stroke of the character there.
  static QPoint DarkestNear(const QImage& image, const QPoint& at) {
    QPoint darkest = at;
    // Searches a square of 9 by 9 pixels, because the point itself may fall on the background
    // between two strokes.
    for (int dy = -4; dy <= 4; ++dy)
      for (int dx = -4; dx <= 4; ++dx)
        if (image.pixelColor(at + QPoint(dx, dy)).lightness() <
            image.pixelColor(darkest).lightness())
          darkest = at + QPoint(dx, dy);
    return darkest;
  }
  static bool IsBlue(const QColor& c) { return c.blue() > 128 && c.red() < 100 && c.green() < 100; }

  void AddNumbered(int from, int to) {
    // The end is exclusive: AddNumbered(0, 600) adds "message 0" to "message 599".
    for (int i = from; i < to; ++i) view_->AddMessage("message " + std::to_string(i));
  }

 private slots:
  void initTestCase() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    SetClock([] { return QDateTime(QDate(2026, 12, 21), QTime(10, 5, 59)); });  // a Monday
  }
  void cleanupTestCase() { SetClock({}); }
  void init() {
    view_ = std::make_unique<TLogView>();
    // Small enough that a few messages overflow it and the scroll bar gets a range.
    view_->resize(361, 120);
    view_->show();
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
  }
  void cleanup() { view_.reset(); }

  void prefixesTheShortDayHoursAndMinutes_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("shown");
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("plain") << english << QTime(10, 5, 59) << "***Logging started.***"
                           << "[Mon 10:05] ***Logging started.***";
    QTest::newRow("image") << english << QTime(23, 59) << "<img index=3> host1: 網域名稱更新成功."
                           << QString("[Mon 23:59] ") + kImage + " host1: 網域名稱更新成功.";
    QTest::newRow("traditional chinese")
        << QLocale(QLocale::Chinese, QLocale::Taiwan) << QTime(0, 0) << "Updating group: office"
        << "[週一 00:00] Updating group: office";
  }
  void prefixesTheShortDayHoursAndMinutes() {
    QFETCH(QLocale, locale);
    QFETCH(QTime, time);
    QFETCH(QString, markup);
    QFETCH(QString, shown);
    QLocale::setDefault(locale);
    SetClock([time] { return QDateTime(QDate(2026, 12, 21), time); });
    view_->AddMessage(markup.toStdString());
    // Restored before the comparison, because a failing QCOMPARE leaves the function at once. It
    // also shows that the prefix is settled when the message is added, not when it is read.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    SetClock([] { return QDateTime(QDate(2026, 12, 21), QTime(10, 5, 59)); });
    QCOMPARE(LastLine(), shown);
  }

  void linkClickRaisesLinkWithNameAndHint() {
    // The trailing blanks matter: the signal must hand the hint over unchanged, while the tooltip
    // is only searched for the trimmed text.
    const QString hint = "按這裡可以重新整理主機清單         ";
    view_->AddMessage("<img index=7> h: 沒有如此的主機, 按  <a name=\"refreshhosts\" hint=\"" +
                      hint.toStdString() + "\">這裡</a> 重新整理主機清單.    ");
    QCOMPARE(LastLine(),
             QString("[Mon 10:05] ") + kImage + " h: 沒有如此的主機, 按 這裡 重新整理主機清單. ");
    QSignalSpy links(view_.get(), &TLogView::Link);
    const QPoint over = PointOf("這裡");
    const QPoint beside = PointOf("重新整理主機清單");
    // The pointer rests beside the link first, so that this picture shows the link without its
    // underline and can serve as the reference below.
    QTest::mouseMove(view_->viewport(), beside);
    const QImage plain = Shown();
    QVERIFY(IsBlue(plain.pixelColor(DarkestNear(plain, over))));

    QTest::mouseMove(view_->viewport(), over);
    QTRY_COMPARE(view_->viewport()->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(Shown() != plain);  // underlined
    // Sent directly, so the test need not wait for the tooltip delay.
    QHelpEvent tip(QEvent::ToolTip, over, view_->viewport()->mapToGlobal(over));
    QCoreApplication::sendEvent(view_->viewport(), &tip);
    QVERIFY(QToolTip::text().contains(hint.trimmed()));

    QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, beside);
    QCOMPARE(links.count(), 0);
    QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, over);
    QCOMPARE(links.count(), 1);
    QCOMPARE(links[0], (QVariantList{"refreshhosts", QString(), hint}));

    QTest::mouseMove(view_->viewport(), beside);
    QTRY_COMPARE(view_->viewport()->cursor().shape(), Qt::IBeamCursor);
    // The underline must be gone without a trace: the picture has to match the first one pixel for
    // pixel.
    QCOMPARE(Shown(), plain);
  }

  void escapedHostileTextShowsAsItsCharacters() {
    // Reads like a link followed by an image. Once escaped it must appear letter by letter.
    const std::string host = "<a name=\"altport\" hint=\"x\">x</a><img index=3>";
    view_->AddMessage("<img index=3> " + EscapeLogText(host) + ": 網域名稱(DNS)更新成功.");
    QCOMPARE(LastLine(), QString("[Mon 10:05] ") + kImage + " " + QString::fromStdString(host) +
                             ": 網域名稱(DNS)更新成功.");
    // Only the real image at the start of the message counts; the one spelled out in the host name
    // stays text.
    QCOMPARE(LastLine().count(kImage), 1);
    QSignalSpy links(view_.get(), &TLogView::Link);
    const QPoint inside = PointOf("altport");
    QTest::mouseMove(view_->viewport(), inside);
    QCOMPARE(view_->viewport()->cursor().shape(), Qt::IBeamCursor);
    QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, inside);
    QCOMPARE(links.count(), 0);
    const QImage shown = Shown();
    QVERIFY(!IsBlue(shown.pixelColor(DarkestNear(shown, inside))));
  }

  void keepsFiveHundredAndNoneDroppedWhileScrolledUp() {
    QSignalSpy added(view_.get(), &TLogView::TextAdded);
    AddNumbered(0, 600);
    QCOMPARE(view_->MessageCount(), 500);
    // 600 messages at a cap of 500 drop numbers 0 to 99.
    QVERIFY(Line(0).endsWith("message 100"));
    // The signal carries the message count and a flag that is false here at the bottom and true
    // below, where the view is scrolled up.
    QCOMPARE(added.last(), (QVariantList{500, false}));
    QCOMPARE(Bar()->value(), Bar()->maximum());

    Bar()->setValue(0);
    AddNumbered(600, 610);
    // While the user reads older messages the cap is suspended, since dropping lines at the top
    // would shift the text being read.
    QCOMPARE(view_->MessageCount(), 510);
    QVERIFY(Line(0).endsWith("message 100"));
    QCOMPARE(added.last(), (QVariantList{510, true}));
    QCOMPARE(Bar()->value(), 0);

    Bar()->setValue(Bar()->maximum());
    // Back at the bottom the ten extra messages go, so the first one is now number 110.
    QTRY_COMPARE(view_->MessageCount(), 500);
    QVERIFY(Line(0).endsWith("message 110"));
    QVERIFY(LastLine().endsWith("message 609"));
    QCOMPARE(Bar()->value(), Bar()->maximum());
  }

  // One line more at the cap must not lay out the other 499 again.
  void appendingAtTheCapIsCheap() {
    // Filled before the timer starts, so that only additions which also push out an old message
    // are timed.
    AddNumbered(0, 500);
    QElapsedTimer timer;
    timer.start();
    AddNumbered(500, 2500);
    // 2000 messages in under 2000 ms, so less than a millisecond each on average.
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed()) + " ms"));
    QCOMPARE(view_->MessageCount(), 500);
  }

  void showsRunsOfBlanksAsOne() {
    view_->AddMessage("   a    b  <a name=\"x\" hint=\"y\">  c</a>   d\r\ne\t\tf  ");
    // A run counts as one even across a tag, as around "c", and line breaks and tabs are blanks
    // too. The leading blanks merge with the one after the prefix, and the trailing ones leave a
    // single blank.
    QCOMPARE(LastLine(), QString("[Mon 10:05] a b c d e f "));
    view_->AddMessage("<img index=3> <font color=clGreen> x</font>");
    QCOMPARE(LastLine(), QString("[Mon 10:05] ") + kImage + " x");
    QCOMPARE(view_->MessageCount(), 2);
  }

  void clearEmptiesTheView() {
    AddNumbered(0, 3);
    view_->Clear();
    QCOMPARE(view_->MessageCount(), 0);
    // Asking for a line that does not exist gives an empty string.
    QVERIFY(Line(0).isEmpty());
    QCOMPARE(Bar()->maximum(), 0);
    AddNumbered(3, 4);
    QCOMPARE(view_->MessageCount(), 1);
    QCOMPARE(Line(0), QString("[Mon 10:05] message 3"));
  }

  void selectionIsCopiedWithoutImagePlaceholders() {
    view_->AddMessage("<img index=3> host1");
    view_->AddMessage("message 2");
    view_->SelectAll();
    // Selecting is enough to fill the clipboard. The image leaves nothing behind but the blanks on
    // either side of it, hence two before "host1".
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QString("[Mon 10:05]  host1\n[Mon 10:05] message 2"));

    const int y = view_->PointOf(1, 0).y();
    // Drags along the second message from edge to edge, so the first message must stay out of the
    // selection.
    QTest::mousePress(view_->viewport(), Qt::LeftButton, {}, QPoint(0, y));
    QTest::mouseMove(view_->viewport(), QPoint(view_->viewport()->width() - 1, y));
    QTest::mouseRelease(view_->viewport(), Qt::LeftButton, {},
                        QPoint(view_->viewport()->width() - 1, y));
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("[Mon 10:05] message 2"));
    QCOMPARE(view_->SelectedText(), QString("[Mon 10:05] message 2"));
  }

  void imagesComeFromTheProvider() {
    view_->AddMessage("<img index=12> x");
    const int image = LastLine().indexOf(kImage);
    const int after = view_->PointOf(0, image + 1).x();

    QList<int> asked;
    view_->SetImageProvider([&asked](int index, qreal dpr) {
      asked << index;
      // Sixteen logical pixels whatever the scale: at a ratio of 2 the pixmap is 32 pixels wide
      // and still takes up 16.
      QPixmap picture(QSize(16, 16) * dpr);
      picture.setDevicePixelRatio(dpr);
      picture.fill(Qt::red);
      return picture;
    });
    QCOMPARE(view_->PointOf(0, image + 1).x(), after + 16);  // without a provider: no room
    const QImage shown = Shown();
    // The layout and the painting together asked just once, with the index from the markup.
    QCOMPARE(asked, QList<int>{12});
    QCOMPARE(shown.pixelColor(view_->PointOf(0, image)), QColor(Qt::red));
  }

  void scrollsByPixelsTowardsOlderMessages() {
    AddNumbered(0, 100);
    const int bottom = Bar()->maximum();
    view_->ScrollBy(30);
    // A positive amount goes towards older messages, so the bar's value falls.
    QCOMPARE(Bar()->value(), bottom - 30);
    view_->ScrollBy(-1000);
    // Far more than the 30 pixels available, so the move ends at the bottom.
    QCOMPARE(Bar()->value(), bottom);

    view_->resize(361, 200);
    QTRY_COMPARE(view_->AccelerationRange(), view_->viewport()->height());
    QCOMPARE(view_->DecelerationRange(), 2 * view_->viewport()->height());
    view_->SetSmoothScrolling(true);
    const int start = Bar()->value();
    view_->ScrollBy(40);
    view_->ScrollBy(20);
    // Smooth scrolling moves nothing within the call; the event loop does the work afterwards.
    QCOMPARE(Bar()->value(), start);
    // The second call adds to the first instead of replacing it: 40 + 20 = 60.
    QTRY_COMPARE(Bar()->value(), start - 60);
  }

  void fontResolvesToOneWithChineseGlyphs() {
    const QFont font = view_->font();
    QCOMPARE(font.pointSize(), 9);
    // The family asked for, which the machine need not have; the next check looks at the font
    // actually found.
    QCOMPARE(font.families().value(0), QString("新細明體"));
    QVERIFY2(QRawFont::fromFont(font).supportsCharacter(U'更'),
             qPrintable(QFontInfo(font).family()));
  }
};

}  // namespace zul::test

QTEST_MAIN(zul::test::LogViewTest)
#include "log_view_test.moc"
