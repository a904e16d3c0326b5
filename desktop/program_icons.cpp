/*
 * Paints the program icon and the help glyph from vector shapes and packs them into QIcons at
 * several sizes. Each picture goes through PaintedPixmap, which sets up the scale, so the painters
 * work in fixed design units: 256 wide for the program icon, 16 for the glyph. Within a picture
 * the order of painting is the stacking order, later shapes covering earlier ones. The disabled
 * glyph is computed from the pixels of the normal one.
 */
#include "desktop/program_icons.h"

#include "desktop/painted_pixmap.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPixmap>
#include <QPolygonF>
#include <QRadialGradient>

namespace zul {
namespace {

// --- the program icon, drawn on a 256-unit square; the numbers match tovira-zul.svg

constexpr QPointF kGlobeCentre{112, 112};
constexpr qreal kGlobeRadius = 96;
constexpr QPointF kBadgeCentre{188, 188};

// With small set, lines are thicker and the finer grid is left out. At 16 pixels one pixel is 16
// units, so the 6-unit grid line would be about 0.4 pixel wide, while the 16-unit one fills a
// whole pixel.
void PaintGlobe(QPainter& p, bool small) {
  QRadialGradient sea(kGlobeCentre, kGlobeRadius, QPointF(80, 72));
  sea.setColorAt(0, QColor(143, 211, 255));
  sea.setColorAt(0.55, QColor(47, 139, 224));
  sea.setColorAt(1, QColor(20, 82, 163));
  p.setPen(QPen(QColor(11, 52, 112), small ? 14 : 8));
  p.setBrush(sea);
  p.drawEllipse(kGlobeCentre, kGlobeRadius, kGlobeRadius);

  QPainterPath inside;
  // The 8-unit outline straddles radius 96 and covers 92 to 100, so the grid is clipped at 92,
  // where the outline begins.
  inside.addEllipse(kGlobeCentre, kGlobeRadius - 4, kGlobeRadius - 4);
  p.save();
  p.setClipPath(inside);
  p.setPen(QPen(QColor(255, 255, 255, 150), small ? 16 : 6));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(kGlobeCentre, 40, kGlobeRadius);
  p.drawLine(QPointF(0, 112), QPointF(256, 112));
  if (!small) {
    p.drawLine(QPointF(112, 0), QPointF(112, 256));
    p.drawLine(QPointF(0, 64), QPointF(256, 64));
    p.drawLine(QPointF(0, 160), QPointF(256, 160));
  }
  // Lifts the clip. The badge painted next has its centre outside the globe and would otherwise be
  // cut off.
  p.restore();
}

void PaintBadge(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  // A white disc of radius 62 under the green one of 52 leaves a 10-unit ring that sets the badge
  // off from the globe.
  p.drawEllipse(kBadgeCentre, 62, 62);
  QLinearGradient grass(QPointF(188, 136), QPointF(188, 240));
  grass.setColorAt(0, QColor(92, 203, 95));
  grass.setColorAt(1, QColor(30, 123, 52));
  p.setBrush(grass);
  p.drawEllipse(kBadgeCentre, 52, 52);
  const QPolygonF arrow{{188, 148}, {222, 188}, {200, 188}, {200, 224},
                        {176, 224}, {176, 188}, {154, 188}};
  p.setBrush(Qt::white);
  p.drawPolygon(arrow);
}

QPixmap ProgramPixmap(int side) {
  return PaintedPixmap(side, 1, 256, [side](QPainter& p) {
    // 16, 22 and 24 pixels get the bold drawing, 32 and up the full grid.
    PaintGlobe(p, side <= 24);
    PaintBadge(p);
  });
}

// --- the help glyph, on the 16 × 16 logical square

void PaintBook(QPainter& p) {
  const QColor ink(38, 50, 56);
  QPainterPath cover(QPointF(0.6, 10.6));
  cover.lineTo(8, 12.4);
  cover.lineTo(15.4, 10.6);
  cover.lineTo(15.4, 14.4);
  cover.lineTo(8, 15.6);
  cover.lineTo(0.6, 14.4);
  cover.closeSubpath();
  p.setPen(QPen(ink, 0.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(QColor(30, 99, 181));
  p.drawPath(cover);

  QPainterPath pages(QPointF(1.4, 9.6));
  pages.quadTo(QPointF(5, 9.4), QPointF(8, 11.2));
  pages.quadTo(QPointF(11, 9.4), QPointF(14.6, 9.6));
  pages.lineTo(14.6, 13.4);
  pages.quadTo(QPointF(11, 13.2), QPointF(8, 14.8));
  pages.quadTo(QPointF(5, 13.2), QPointF(1.4, 13.4));
  pages.closeSubpath();
  p.setBrush(QColor(255, 250, 232));
  p.drawPath(pages);
  // The spine, drawn last with the pen set for the cover, joins the two points where the page
  // curves meet.
  p.drawLine(QPointF(8, 11.2), QPointF(8, 14.8));
}

void PaintQuestionMark(QPainter& p) {
  QPainterPath hook;
  hook.moveTo(5.1, 3.6);
  hook.cubicTo(5.1, 0.9, 10.9, 0.9, 10.9, 3.6);
  hook.cubicTo(10.9, 5.4, 8, 5.4, 8, 7.6);
  QPainterPathStroker stroker;
  stroker.setWidth(2.2);
  stroker.setCapStyle(Qt::RoundCap);
  stroker.setJoinStyle(Qt::RoundJoin);
  // Turns the open curve into a closed outline, so that it can be filled red and edged in dark red
  // like the dot.
  QPainterPath mark = stroker.createStroke(hook);
  mark.addEllipse(QPointF(8, 9.6), 1.25, 1.25);
  p.setPen(QPen(QColor(120, 10, 10), 0.6));
  p.setBrush(QColor(220, 30, 30));
  // The hook's round end reaches down to 8.7 and the dot starts at 8.35. simplified() merges the
  // overlap, so no edge is drawn across the join.
  p.drawPath(mark.simplified());
}

QPixmap HelpPixmap(qreal devicePixelRatio) {
  return PaintedPixmap(16, devicePixelRatio, 16, [](QPainter& p) {
    PaintBook(p);
    PaintQuestionMark(p);
  });
}

// The disabled glyph: the same drawing in light greys of less contrast, as a greyed-out button
// shows its picture.
QPixmap Greyed(const QPixmap& pixmap) {
  // The loop needs 32-bit pixels with alpha not multiplied into the colours, the form that qGray
  // and qRgba work with here.
  QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // Maps brightness 0 to 255 onto 110 to 240: black becomes 110, 128 becomes 175 and white
      // 240. Alpha is kept, so the shape stays the same.
      const int grey = 110 + qGray(line[x]) * 130 / 255;
      line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
    }
  }
  QPixmap greyed = QPixmap::fromImage(image);
  // Keeps the 32-pixel picture of ratio 2 counting as 16 logical pixels, like the normal one.
  greyed.setDevicePixelRatio(pixmap.devicePixelRatio());
  return greyed;
}

}  // namespace

QIcon ProgramIcon() {
  QIcon icon;
  for (const int side : {16, 22, 24, 32, 48, 64, 128, 256}) icon.addPixmap(ProgramPixmap(side));
  return icon;
}

QIcon HelpButtonIcon() {
  QIcon icon;
  for (const qreal ratio : {1.0, 2.0}) {
    const QPixmap normal = HelpPixmap(ratio);
    icon.addPixmap(normal, QIcon::Normal);
    icon.addPixmap(Greyed(normal), QIcon::Disabled);
  }
  return icon;
}

}  // namespace zul
