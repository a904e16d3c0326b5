/*
 * Checks the painted status images, the help glyph and the program icon by their sizes, pixel
 * ratios and pixels, without comparing them to stored pictures. Two helpers reduce an image to one
 * number, its count of opaque pixels or its strongest colour, which the tests hold against
 * thresholds. The last slot can also draw the images onto one sheet for a person to look at.
 */
#include "desktop/status_images.h"

#include "desktop/fonts.h"
#include "desktop/program_icons.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace zul::test {

class StatusImagesTest : public QObject {
  Q_OBJECT

 private:
  static int OpaquePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 128;
    }
    return count;
  }

  // The largest HSV saturation (0 .. 255) among the pixels that are more than faintly visible.
  static int MostSaturated(const QImage& image) {
    // Greys have saturation 0, so a grey image gives 0 whatever its brightness, and so does a
    // fully transparent one.
    int most = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor colour = image.pixelColor(x, y);
        if (colour.alpha() > 40) most = qMax(most, colour.hsvSaturation());
      }
    }
    return most;
  }

  // Every status image at 1x and 2x, each 1x image magnified eight times without smoothing to
  // judge it pixel by pixel, on white and on a dark panel, then the program icon and the help
  // glyph. The sheet in docs/status_images.png is this one.
  static QImage ContactSheet() {
    constexpr int kCell = 184;
    constexpr int kMargin = 20;
    // Ten cells fit in a row, which makes the sheet 2 * 20 + 10 * 184 = 1880 wide. Image 10 starts
    // the second row at (20, 250).
    QImage sheet(kMargin * 2 + 10 * kCell, 700, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    p.setFont(SansFont(9));
    for (int i = 0; i < kStatusImageCount; ++i) {
      const int x = kMargin + (i % 10) * kCell;
      const int y = kMargin + (i / 10) * 230;
      p.fillRect(x + 134, y + 40, 44, 80, QColor(45, 45, 48));
      p.setPen(Qt::black);
      p.drawText(x, y + 12, QString::number(i));
      const QImage single = StatusPixmap(i, 1).toImage();
      const QImage twice = StatusPixmap(i, 2).toImage();
      p.drawImage(x + 20, y, single);
      // The target rectangle shows the 2x image pixel for pixel. Drawn at a point instead, its
      // device pixel ratio of 2 would shrink it to 16 sheet pixels.
      p.drawImage(QRect(x + 44, y - 8, 32, 32), twice);
      p.drawImage(x + 148, y + 48, single);
      p.drawImage(QRect(x + 140, y + 76, 32, 32), twice);
      p.drawImage(QRect(x, y + 40, 128, 128), single);
    }
    int x = kMargin;
    const QIcon program = ProgramIcon();
    for (const int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
      // Two rows of status images end at 250 + 40 + 128 = 418, just above these icons. A third
      // row, from image 20 on, would start at 480 and run into the help glyphs.
      p.drawPixmap(x, 440, program.pixmap(side));
      x += side + 16;
    }
    const QIcon help = HelpButtonIcon();
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
      p.drawImage(x, 440, help.pixmap(QSize(16, 16), 1.0, mode).toImage());
      p.drawImage(QRect(x + 24, 440, 32, 32), help.pixmap(QSize(16, 16), 2.0, mode).toImage());
      p.drawImage(QRect(x, 480, 128, 128), help.pixmap(QSize(16, 16), 1.0, mode).toImage());
      x += 150;
    }
    return sheet;
  }

 private slots:
  void everyImageIsSixteenLogicalPixelsAtBothRatios() {
    for (int i = 0; i < kStatusImageCount; ++i) {
      const QPixmap single = StatusPixmap(i, 1);
      const QPixmap twice = StatusPixmap(i, 2);
      QVERIFY(!single.isNull() && !twice.isNull());
      QCOMPARE(single.size(), QSize(16, 16));
      QCOMPARE(twice.size(), QSize(32, 32));
      QCOMPARE(twice.deviceIndependentSize(), QSizeF(16, 16));
      QCOMPARE(twice.devicePixelRatio(), 2.0);
      // A face fills most of its square; a missing painter leaves it transparent.
      QVERIFY2(OpaquePixels(single.toImage()) > 120, qPrintable(QString::number(i)));
      // Equal cache keys mean that both calls returned the same pixmap data, so a repeated request
      // does not paint again.
      QCOMPARE(StatusPixmap(i, 2).cacheKey(), twice.cacheKey());
      QCOMPARE(StatusIcon(i).pixmap(QSize(16, 16), 2.0).size(), QSize(32, 32));
    }
  }

  void imagesDifferPairwise() {
    for (int a = 0; a < kStatusImageCount; ++a) {
      // Starting at a + 1 compares each pair once and no image with itself.
      for (int b = a + 1; b < kStatusImageCount; ++b) {
        QVERIFY2(StatusPixmap(a, 1).toImage() != StatusPixmap(b, 1).toImage(),
                 qPrintable(QStringLiteral("%1 and %2").arg(a).arg(b)));
      }
    }
  }

  void indexOutsideTheTableGivesNothing() {
    // The count itself is the first index past the end, where a bounds check that is off by one
    // would show.
    for (const int index : {-1, kStatusImageCount, 1000}) {
      QVERIFY(StatusPixmap(index, 1).isNull());
      QVERIFY(StatusIcon(index).isNull());
    }
  }

  void helpGlyphIsGreyWhenDisabled() {
    const QIcon help = HelpButtonIcon();
    for (const qreal ratio : {1.0, 2.0}) {
      const QImage normal = help.pixmap(QSize(16, 16), ratio, QIcon::Normal).toImage();
      const QImage disabled = help.pixmap(QSize(16, 16), ratio, QIcon::Disabled).toImage();
      QCOMPARE(disabled.size(), normal.size());
      QVERIFY(MostSaturated(normal) > 150);
      QVERIFY(MostSaturated(disabled) < 10);
      // The same number of opaque pixels shows that disabling takes the colour away but does not
      // fade the glyph below the alpha limit.
      QCOMPARE(OpaquePixels(disabled), OpaquePixels(normal));
    }
  }

  void programIconHasEveryPaintedSize() {
    const QList<QSize> sizes = ProgramIcon().availableSizes();
    // The list of available sizes is asked because pixmap(side) would hide a gap: QIcon scales a
    // larger image down to fit.
    for (const int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
      QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QString::number(side)));
    }
  }

  // With ZUL_CONTACT_SHEET naming a PNG file, writes the contact sheet there for review.
  void contactSheet() {
    const QByteArray path = qgetenv("ZUL_CONTACT_SHEET");
    // An unset variable and an empty one both read as empty here. QSKIP leaves the function, so
    // nothing is drawn in an ordinary run.
    if (path.isEmpty()) QSKIP("ZUL_CONTACT_SHEET names no file to write the sheet to");
    QVERIFY(ContactSheet().save(QString::fromLocal8Bit(path)));
  }
};

}  // namespace zul::test

QTEST_MAIN(zul::test::StatusImagesTest)
#include "status_images_test.moc"
