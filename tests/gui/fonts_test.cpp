/*
 * Resolves the desktop's fonts on the machine that runs the tests and checks the outcome, not the
 * request: the window font must itself hold the glyphs of the program's Chinese texts at nine
 * points, the sans font must come out at the size asked for.
 */
#include "desktop/fonts.h"

#include <QFontInfo>
#include <QRawFont>
#include <QTest>

namespace zul::test {

class FontsTest : public QObject {
  Q_OBJECT

 private:
  // Whether the font that the family resolves to draws the text itself: a glyph that only a
  // fallback font supplies does not count.
  static bool DrawsEveryCharacter(const QFont& font, const QString& text) {
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid()) return false;
    // Walks whole code points, so a character outside the basic plane is looked up once and not as
    // two surrogates.
    for (const char32_t c : text.toUcs4()) {
      if (!raw.supportsCharacter(c)) return false;
    }
    return true;
  }

 private slots:
  void windowFontDrawsTheProgramsTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("account label") << QStringLiteral("更新用的帳號: ");
    QTest::newRow("host") << QStringLiteral("主機");
    QTest::newRow("options button") << QStringLiteral("選項(&O)");
    QTest::newRow("error report") << QStringLiteral("如要查詢錯誤 / 建議請 ");
    QTest::newRow("address") << QStringLiteral("更新的 IP: 192.168.0.1");
  }

  void windowFontDrawsTheProgramsTexts() {
    QFETCH(QString, text);
    const QFont font = WindowFont();
    // A failure names the family the font resolved to.
    QVERIFY2(DrawsEveryCharacter(font, text), qPrintable(QFontInfo(font).family()));
  }

  void windowFontIsNinePoints() { QCOMPARE(QFontInfo(WindowFont()).pointSize(), 9); }

  void sansFontIsAProportionalLatinFontAtItsSize() {
    const QFont font = SansFont(20);
    QCOMPARE(QFontInfo(font).pointSize(), 20);
    QVERIFY(!QFontInfo(font).fixedPitch());
    QVERIFY(DrawsEveryCharacter(font, QStringLiteral("About Tovira Zul v2.1.4")));
  }
};

}  // namespace zul::test

QTEST_MAIN(zul::test::FontsTest)
#include "fonts_test.moc"
