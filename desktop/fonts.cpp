/*
 * Chooses font families by asking Qt's font database what is installed, not by trusting the
 * requested name.
 */
#include "desktop/fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QList>
#include <QString>
#include <QStringList>

namespace zul {
namespace {

constexpr int kWindowPointSize = 9;

bool HasTraditionalChinese(const QString& family) {
  return QFontDatabase::writingSystems(family).contains(QFontDatabase::TraditionalChinese);
}

QString ChooseWindowFamily() {
  // QFont would only repeat the requested name; QFontInfo tells which family was really matched.
  const QString resolved = QFontInfo(QFont(QStringLiteral("新細明體"))).family();
  if (HasTraditionalChinese(resolved)) return resolved;
  const QString microHei = QStringLiteral("WenQuanYi Micro Hei");
  if (HasTraditionalChinese(microHei)) return microHei;
  for (const QString& family : QFontDatabase::families(QFontDatabase::TraditionalChinese)) {
    // Private families are meant for the system's own use and cannot be relied on by name.
    if (!QFontDatabase::isPrivateFamily(family)) return family;
  }
  return resolved;
}

}  // namespace

QFont WindowFont() {
  // The search runs on the first call only; later calls reuse its result.
  static const QString family = ChooseWindowFamily();
  return QFont(family, kWindowPointSize);
}

QFont SansFont(int pointSize) {
  // "sans-serif" is fontconfig's own name for the system's choice; the hint covers a font
  // database without fontconfig.
  QFont font(QStringLiteral("sans-serif"), pointSize);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

}  // namespace zul
