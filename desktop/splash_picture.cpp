/*
 * Paints the splash picture and the logo mark at run time instead of loading image files. Both use
 * PaintGlobe, which derives its measures from the shorter side of the area it gets, so one routine
 * serves any size. The splash picture is laid down from back to front: sky and band, then the
 * globe, then the text at fixed pixel positions.
 */
#include "desktop/splash_picture.h"

#include "foundation/constants.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>

namespace zul {
namespace {

constexpr int kPictureWidth = 400;
constexpr int kPictureHeight = 206;
constexpr int kBandTop = 178;
const QColor kSky(22, 98, 176);
const QColor kOrbit(255, 168, 38);
const QColor kVersionBlue(170, 206, 242);

// A globe with its meridians and parallels and an orbit around it: the address that travels.
void PaintGlobe(QPainter& painter, const QRectF& area) {
  // A side of 128 gives a ball 102.4 across, centred in the area; the rest is room for the orbit,
  // which is as wide as the whole side.
  const qreal side = std::min(area.width(), area.height());
  const QRectF ball(area.center().x() - side * 0.4, area.center().y() - side * 0.4, side * 0.8,
                    side * 0.8);
  QRadialGradient shine(ball.center() - QPointF(side * 0.14, side * 0.16), side * 0.55);
  shine.setColorAt(0, QColor(122, 190, 250));
  shine.setColorAt(1, QColor(12, 74, 150));
  // The pen scales with the globe, 3.2 pixels at a side of 128, but stays at least 1 so that the
  // outline holds on small marks.
  painter.setPen(QPen(QColor(255, 255, 255, 230), std::max(1.0, side / 40)));
  painter.setBrush(shine);
  painter.drawEllipse(ball);

  painter.save();
  QPainterPath clip;
  clip.addEllipse(ball);
  // The parallels are drawn at the ball's full width, longer than the globe is at those heights,
  // so the clip trims them. The restore below must come before the orbit, which reaches outside
  // the ball.
  painter.setClipPath(clip);
  painter.setPen(QPen(QColor(255, 255, 255, 110), std::max(1.0, side / 70)));
  painter.setBrush(Qt::NoBrush);
  for (qreal share : {0.36, 0.72}) {
    QRectF meridian = ball;
    meridian.setWidth(ball.width() * share);
    meridian.moveCenter(ball.center());
    painter.drawEllipse(meridian);
  }
  painter.drawLine(QPointF(ball.center().x(), ball.top()),
                   QPointF(ball.center().x(), ball.bottom()));
  for (qreal height : {-0.25, 0.0, 0.25}) {
    const qreal y = ball.center().y() + ball.height() * height;
    painter.drawLine(QPointF(ball.left(), y), QPointF(ball.right(), y));
  }
  painter.restore();

  painter.save();
  // With the origin at the ball's centre, the orbit's coordinates run around (0, 0) and the tilt
  // turns about the globe.
  painter.translate(ball.center());
  painter.rotate(-22);
  painter.setPen(QPen(kOrbit, std::max(1.5, side / 28), Qt::SolidLine, Qt::RoundCap));
  painter.setBrush(Qt::NoBrush);
  // Arc angles count in sixteenths of a degree, counter-clockwise from three o'clock: a start of
  // 175 and a span of 195 end at 370, which is 10 degrees. The dot sits near that end.
  const QRectF orbit(-side * 0.5, -side * 0.17, side, side * 0.34);
  // The part behind the globe stays hidden: the arc runs from the left edge under and round.
  painter.drawArc(orbit, 175 * 16, 195 * 16);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kOrbit);
  painter.drawEllipse(QPointF(side * 0.49, -side * 0.02), side * 0.055, side * 0.055);
  painter.restore();
}

QFont PictureFont(const char* family, int pixels, QFont::Weight weight = QFont::Normal) {
  // Sizes are in pixels, not points, so that the text keeps its proportion to the picture whatever
  // the screen's resolution.
  QFont font(family);
  font.setPixelSize(pixels);
  font.setWeight(weight);
  return font;
}

}  // namespace

QPixmap PaintSplashPicture() {
  // A new pixmap has undefined contents. The two fills below cover all of it: 178 rows of sky and
  // 28 of band.
  QPixmap picture(kPictureWidth, kPictureHeight);
  QPainter painter(&picture);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);

  QLinearGradient sky(0, 0, 0, kBandTop);
  sky.setColorAt(0, kSky);
  sky.setColorAt(1, kSplashBandColour);
  painter.fillRect(0, 0, kPictureWidth, kBandTop, sky);
  painter.fillRect(0, kBandTop, kPictureWidth, kPictureHeight - kBandTop, kSplashBandColour);
  painter.setPen(QPen(QColor(120, 172, 232, 140), 1));
  painter.drawLine(12, kBandTop, kPictureWidth - 12, kBandTop);

  PaintGlobe(painter, QRectF(18, 24, 128, 128));

  const int textLeft = 164;
  QFont name = PictureFont("Sans Serif", 36, QFont::Bold);
  painter.setFont(name);
  painter.setPen(Qt::white);
  const QString tovira = QStringLiteral("Tovira ");
  painter.drawText(textLeft, 88, tovira);
  painter.setPen(kOrbit);
  // The second word starts where the first one ends, its trailing space included, whatever font
  // the system supplies.
  painter.drawText(textLeft + QFontMetrics(name).horizontalAdvance(tovira), 88,
                   QStringLiteral("Zul"));

  painter.setFont(PictureFont("Sans Serif", 15, QFont::DemiBold));
  painter.setPen(kVersionBlue);
  painter.drawText(textLeft + 2, 114, QString::fromUtf8(kVersionText));

  painter.setFont(PictureFont("新細明體", 14));
  painter.setPen(QColor(255, 255, 255, 225));
  painter.drawText(textLeft + 2, 146, QString::fromUtf8("動態 DNS 自動更新程式"));
  return picture;
}

QPixmap PaintLogoMark(const QSize& size) {
  QPixmap mark(size);
  // Needed before painting, since the area around the globe is not drawn on.
  mark.fill(Qt::transparent);
  QPainter painter(&mark);
  painter.setRenderHint(QPainter::Antialiasing);
  PaintGlobe(painter, QRectF(QPointF(0, 0), size));
  return mark;
}

}  // namespace zul
