/*
 * Paints the parts of a face with QPainter in a square whose middle is (8, 8). Some functions only
 * build and return a QPainterPath; the others set the pen and brush and draw at once, mostly by
 * handing such a path to Stroke. Each drawing function sets both pen and brush and puts neither
 * back, so a caller's own settings are lost and call order decides only what covers what.
 */
#include "desktop/face_painting.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

namespace zul::face {

void Disc(QPainter& p, const QColor& colour) {
  // The highlight sits up and to the left, as if lit from the top-left corner of the screen.
  QRadialGradient shade(QPointF(8, 8), 7.4, QPointF(5.4, 4.6));
  // The gradient ends at radius 7.4, just outside the 7.2 of the disc, so the darkest stop is not
  // quite reached inside it.
  shade.setColorAt(0, colour.lighter(135));
  shade.setColorAt(0.6, colour);
  shade.setColorAt(1, colour.darker(118));
  p.setPen(QPen(colour.darker(230), 0.9));
  p.setBrush(shade);
  p.drawEllipse(QPointF(8, 8), 7.2, 7.2);
}

void Stroke(QPainter& p, const QPainterPath& path, qreal width) {
  p.setPen(QPen(kInk, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
}

void Line(QPainter& p, QPointF from, QPointF to, qreal width) {
  Stroke(p, Segment(from, to), width);
}

QPainterPath Segment(QPointF from, QPointF to) {
  QPainterPath path(from);
  path.lineTo(to);
  return path;
}

void Symmetric(QPainter& p, const QPainterPath& left, qreal width) {
  Stroke(p, left, width);
  // The transform maps x to 16 - x and keeps y, so a point at the left eye's x of 6 lands on 10,
  // the right eye's.
  Stroke(p, QTransform(-1, 0, 0, 1, 16, 0).map(left), width);
}

void Outlined(QPainter& p, const QPainterPath& path, const QColor& fill, qreal width) {
  p.setPen(QPen(kInk, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(fill);
  p.drawPath(path);
}

void DotEyes(QPainter& p, qreal radius, qreal drop) {
  Dot(p, kLeftEye + QPointF(0, drop), radius);
  Dot(p, kRightEye + QPointF(0, drop), radius);
}

void Dot(QPainter& p, QPointF centre, qreal radius) {
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  p.drawEllipse(centre, radius, radius * 1.5);
}

void HappyEye(QPainter& p, QPointF centre) {
  // The ends lie 0.6 below the centre and the middle 1.6 higher, at 1.0 above it.
  Stroke(p, Curve(centre.x() - 1.4, centre.x() + 1.4, centre.y() + 0.6, -1.6));
}

void SleepyEye(QPainter& p, QPointF centre) {
  Stroke(p, Curve(centre.x() - 1.4, centre.x() + 1.4, centre.y() - 0.2, 1.3));
}

void CrossEye(QPainter& p, QPointF centre) {
  constexpr qreal r = 1.3;
  Line(p, centre + QPointF(-r, -r), centre + QPointF(r, r), 1.0);
  Line(p, centre + QPointF(-r, r), centre + QPointF(r, -r), 1.0);
}

void Eyes(QPainter& p, Eye eye) {
  eye(p, kLeftEye);
  eye(p, kRightEye);
}

QPainterPath Curve(qreal left, qreal right, qreal y, qreal depth) {
  // A quadratic curve reaches half of its control point's offset, hence the factor two.
  QPainterPath path(QPointF(left, y));
  path.quadTo(QPointF((left + right) / 2, y + 2 * depth), QPointF(right, y));
  return path;
}

QPainterPath OpenMouth(qreal left, qreal right, qreal y, qreal depth) {
  QPainterPath path = Curve(left, right, y, depth);
  // Filling would close the shape anyway; the explicit closing line is what makes an outline
  // include the upper lip.
  path.closeSubpath();
  return path;
}

QPainterPath Wave(qreal left, qreal right, qreal y, qreal amplitude, int bumps) {
  QPainterPath path(QPointF(left, y));
  const qreal step = (right - left) / bumps;
  for (int i = 0; i < bumps; ++i) {
    const qreal x = left + i * step;
    // Even bumps rise, because y grows downwards, and odd ones sag. From 4 to 12 with 4 bumps the
    // step is 2 and the control points sit at x = 5, 7, 9 and 11.
    const qreal sign = i % 2 == 0 ? -1 : 1;
    path.quadTo(QPointF(x + step / 2, y + sign * 2 * amplitude), QPointF(x + step, y));
  }
  return path;
}

QPainterPath Oval(QPointF centre, qreal rx, qreal ry) {
  QPainterPath path;
  path.addEllipse(centre, rx, ry);
  return path;
}

void Cheeks(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 80, 110, 170));
  p.drawEllipse(QPointF(3.9, 9.4), 1.7, 1.1);
  p.drawEllipse(QPointF(12.1, 9.4), 1.7, 1.1);
}

}  // namespace zul::face
