/*
 * Paints the status faces in code and hands them out by index. Each face is a function that draws
 * on a small grid centred on (8, 8), with y growing downwards, using the helpers of the face
 * namespace. The table kPainters ties an index to its function; StatusPixmap paints through it
 * when the cache has no copy, and StatusIcon combines two such pixmaps. Within a face the order of
 * calls is the stacking order: the disc comes first and later shapes cover earlier ones.
 */
#include "desktop/status_images.h"

#include "desktop/face_painting.h"
#include "desktop/painted_pixmap.h"
#include "engine/status_images.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include <array>

namespace zul {
namespace {

using namespace face;

// The images of reply codes; engine/status_images.h names the ones the engine sets itself.
constexpr int kUpdatedImage = 3;
constexpr int kAlreadyCurrentImage = 4;
constexpr int kRedirectImage = 6;
constexpr int kNoSuchHostImage = 7;
constexpr int kNoHostsImage = 8;
constexpr int kBannedImage = 10;
constexpr int kTooManyUpdatesImage = 12;
constexpr int kBadLoginImage = 14;

constexpr QColor kYellow{255, 213, 46};

// --- the faces the program shows

void Puzzled(QPainter& p) {
  Disc(p, kYellow);
  Stroke(p, Curve(4.2, 7.6, 3.7, -0.7), 1.0);
  // The left brow is a curve and the right one a flat line, and the right eye sits half a unit
  // lower. This lopsidedness carries the expression, as does the mouth, which rises from 11.8 at
  // the left to 10.2 at the right.
  Line(p, {8.7, 4.5}, {11.5, 4.5}, 1.0);
  Dot(p, kLeftEye);
  Dot(p, kRightEye + QPointF(0, 0.5), 0.8);
  Line(p, {5.4, 11.8}, {10.8, 10.2}, 1.2);
}

void Sunglasses(QPainter& p) {
  Disc(p, QColor(255, 150, 30));
  QPainterPath glasses;
  glasses.addRoundedRect(QRectF(2.8, 4.8, 4.7, 3.4), 1.2, 1.2);
  glasses.addRoundedRect(QRectF(8.5, 4.8, 4.7, 3.4), 1.2, 1.2);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(20, 20, 26));
  p.drawPath(glasses);
  // The lenses end at 7.5 and start again at 8.5; the bridge runs from 7.0 to 9.0 so that it
  // overlaps both and leaves no gap.
  Line(p, {7.0, 5.5}, {9.0, 5.5}, 1.0);
  // The translucent glints must follow the lenses, or the dark fill would hide them.
  p.setPen(QPen(QColor(255, 255, 255, 210), 0.8, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(4.0, 6.0), QPointF(5.2, 6.0));
  p.drawLine(QPointF(9.7, 6.0), QPointF(10.9, 6.0));
  Stroke(p, Curve(5.0, 11.4, 10.4, 1.0), 1.2);
}

void Angry(QPainter& p) {
  Disc(p, QColor(232, 52, 44));
  // The points given are those of the left brow. Its inner end is lower, 5.8 against 4.2, which
  // makes the scowl; Sad slopes the other way, from 4.6 up to 3.6.
  Symmetric(p, Segment({3.6, 4.2}, {7.2, 5.8}), 1.3);
  DotEyes(p, 0.9, 1.5);
  Stroke(p, Curve(5.0, 11.0, 12.8, -1.2), 1.3);
}

void Grinning(QPainter& p) {
  Disc(p, kYellow);
  DotEyes(p);
  Outlined(p, OpenMouth(3.8, 12.2, 9.5, 3.35), Qt::white);
  // Drawn over the white mouth to part the two rows of teeth.
  Line(p, {4.5, 10.9}, {11.5, 10.9}, 0.7);
}

void Blushing(QPainter& p) {
  Disc(p, QColor(255, 204, 70));
  Cheeks(p);
  Eyes(p, HappyEye);
  Stroke(p, Curve(6.2, 9.8, 10.9, 0.7));
}

void Smiling(QPainter& p) {
  Disc(p, kYellow);
  DotEyes(p);
  Stroke(p, Curve(4.4, 11.6, 9.9, 1.6), 1.2);
}

void Queasy(QPainter& p) {
  Disc(p, QColor(160, 204, 70));
  // Half-shut eyes: a heavy lid over each one.
  DotEyes(p, 0.8, 0.6);
  // The lids lie at y = 6.2 and are drawn after the eyes, so that they cut across them.
  Symmetric(p, Segment({4.3, 6.2}, {7.6, 6.2}));
  Stroke(p, Wave(4.4, 11.6, 11.2, 0.6, 3));
}

void Surprised(QPainter& p) {
  Disc(p, QColor(66, 150, 240));
  Symmetric(p, Curve(4.3, 7.7, 3.6, -0.6), 1.0);
  DotEyes(p, 1.15);
  // Direct painter calls need their own pen and brush, since the painter keeps whatever was set
  // last. Without a pen the mouth is a plain filled oval, 3.0 wide and 3.8 high.
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  p.drawEllipse(QPointF(8, 11.4), 1.5, 1.9);
}

void Sad(QPainter& p) {
  Disc(p, QColor(40, 110, 215));
  Symmetric(p, Segment({4.0, 4.6}, {7.2, 3.6}));
  DotEyes(p, 0.9);
  Stroke(p, Curve(5.0, 11.0, 12.4, -1.2), 1.2);
  // Both curves share the tip (12.0, 7.8) and the bottom (12.0, 11.8). Their control points mirror
  // each other about x = 12, 13.6 against 10.4 and 13.4 against 10.6, so moving one side means
  // moving the other.
  QPainterPath tear(QPointF(12.0, 7.8));
  tear.cubicTo(QPointF(13.6, 10.0), QPointF(13.4, 11.8), QPointF(12.0, 11.8));
  tear.cubicTo(QPointF(10.6, 11.8), QPointF(10.4, 10.0), QPointF(12.0, 7.8));
  p.setPen(QPen(QColor(10, 40, 110), 0.6));
  p.setBrush(QColor(185, 240, 255));
  p.drawPath(tear);
}

void Dizzy(QPainter& p) {
  Disc(p, QColor(130, 212, 250));
  Eyes(p, CrossEye);
  Outlined(p, Oval({8.6, 11.3}, 1.6, 1.1), QColor(120, 30, 30), 0.8);
}

void GrittedTeeth(QPainter& p) {
  Disc(p, QColor(56, 170, 64));
  Symmetric(p, Segment({3.8, 4.4}, {7.2, 5.4}), 1.2);
  DotEyes(p, 0.8, 0.8);
  QPainterPath mouth;
  mouth.addRoundedRect(QRectF(3.5, 9.5, 9.0, 3.2), 1.0, 1.0);
  Outlined(p, mouth, Qt::white, 0.9);
  Line(p, {3.8, 11.1}, {12.2, 11.1}, 0.6);
  // The mouth spans y from 9.5 to 12.7. The dividers stop 0.1 short of it at both ends, so that
  // they do not stick out through the outline.
  for (const qreal x : {5.8, 8.0, 10.2}) Line(p, {x, 9.6}, {x, 12.6}, 0.6);
}

void NoEntry(QPainter& p) {
  Disc(p, QColor(220, 30, 30));
  QPainterPath bar;
  // Centred on the disc: 3.0 + 10.0 / 2 and 6.5 + 3.0 / 2 are both 8.
  bar.addRoundedRect(QRectF(3.0, 6.5, 10.0, 3.0), 0.6, 0.6);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawPath(bar);
}

// --- faces for the indices no message uses, so that none is ever blank

void Winking(QPainter& p) {
  Disc(p, QColor(176, 90, 200));
  Dot(p, kLeftEye);
  HappyEye(p, kRightEye);
  Stroke(p, Curve(5.0, 11.2, 10.0, 1.0));
}

void Neutral(QPainter& p) {
  Disc(p, QColor(176, 188, 196));
  DotEyes(p);
  Line(p, {5.0, 11.5}, {11.0, 11.5}, 1.0);
}

void Tongue(QPainter& p) {
  Disc(p, QColor(245, 145, 180));
  DotEyes(p);
  // The outline is left open at the top, at y = 10.9, where the tongue meets the mouth; the mouth
  // is stroked last, over it.
  QPainterPath tongue(QPointF(7.0, 10.9));
  tongue.lineTo(7.0, 12.2);
  tongue.quadTo(QPointF(8.0, 14.2), QPointF(9.0, 12.2));
  tongue.lineTo(9.0, 10.9);
  Outlined(p, tongue, QColor(230, 40, 60), 0.7);
  Stroke(p, Curve(4.6, 11.4, 10.4, 0.5));
}

void Sleeping(QPainter& p) {
  Disc(p, QColor(255, 222, 178));
  Eyes(p, SleepyEye);
  Stroke(p, Oval({8, 11.2}, 0.9, 0.9), 0.9);
}

void Smirking(QPainter& p) {
  Disc(p, QColor(40, 170, 155));
  DotEyes(p);
  // The mouth is flat up to x = 9.4 and then bends up to 9.4 in height, so one corner alone is
  // raised.
  QPainterPath mouth(QPointF(5.2, 10.9));
  mouth.lineTo(9.4, 10.9);
  mouth.quadTo(QPointF(11.0, 10.9), QPointF(11.4, 9.4));
  Stroke(p, mouth, 1.2);
}

void Laughing(QPainter& p) {
  Disc(p, QColor(170, 132, 110));
  Eyes(p, HappyEye);
  Outlined(p, OpenMouth(4.6, 11.4, 9.4, 3.0), QColor(150, 30, 40));
}

void Spectacles(QPainter& p) {
  Disc(p, QColor(96, 110, 196));
  QPainterPath lenses;
  lenses.addEllipse(kLeftEye, 2.0, 2.0);
  lenses.addEllipse(kRightEye, 2.0, 2.0);
  Outlined(p, lenses, QColor(235, 240, 255), 0.8);
  // The bridge starts one lens radius, 2.0, inward from each eye, so it joins the rims without
  // crossing the glass. The eyes follow the lenses, whose fill would otherwise cover them.
  Line(p, kLeftEye + QPointF(2.0, 0), kRightEye - QPointF(2.0, 0), 0.8);
  DotEyes(p, 0.7);
  Stroke(p, Curve(5.6, 10.4, 11.2, 0.8));
}

using Painter = void (*)(QPainter&);

// Built at compile time, so an index outside the array stops the build. An index left out would
// not: its entry stays a null pointer, which StatusPixmap would hand on as the painter. Raising
// kStatusImageCount therefore calls for a new entry here.
constexpr std::array<Painter, kStatusImageCount> kPainters = [] {
  std::array<Painter, kStatusImageCount> table{};
  table[kImageUnderWay] = Puzzled;
  table[kImageNotTicked] = Sunglasses;
  table[kImageRetryPending] = Angry;
  table[kUpdatedImage] = Grinning;
  table[kAlreadyCurrentImage] = Blushing;
  table[5] = Winking;
  table[kRedirectImage] = Smiling;
  table[kNoSuchHostImage] = Queasy;
  table[kNoHostsImage] = Surprised;
  table[9] = Neutral;
  table[kBannedImage] = Sad;
  table[11] = Tongue;
  table[kTooManyUpdatesImage] = Dizzy;
  table[13] = Sleeping;
  table[kBadLoginImage] = GrittedTeeth;
  table[15] = Smirking;
  table[16] = Laughing;
  table[17] = Spectacles;
  table[kImageScheduleHeld] = NoEntry;
  return table;
}();

}  // namespace

QPixmap StatusPixmap(int index, qreal devicePixelRatio) {
  // Must come before the table is read, as kPainters is indexed without a further check.
  if (index < 0 || index >= kStatusImageCount || devicePixelRatio <= 0) return {};
  const QString key = QStringLiteral("zul-status-%1@%2").arg(index).arg(devicePixelRatio);
  QPixmap pixmap;
  // QPixmapCache may drop entries when it is full, so a miss can occur again later and the face is
  // simply repainted.
  if (!QPixmapCache::find(key, &pixmap)) {
    pixmap = PaintedPixmap(16, devicePixelRatio, 16, kPainters[index]);
    QPixmapCache::insert(key, pixmap);
  }
  return pixmap;
}

QIcon StatusIcon(int index) {
  QIcon icon;
  if (index < 0 || index >= kStatusImageCount) return icon;
  icon.addPixmap(StatusPixmap(index, 1));
  // With both pixmaps in the icon, Qt can pick the sharper one on a high-density screen instead of
  // enlarging the small one.
  icon.addPixmap(StatusPixmap(index, 2));
  return icon;
}

}  // namespace zul
