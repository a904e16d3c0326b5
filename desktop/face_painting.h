#pragma once

#include <QColor>
#include <QPointF>

class QPainter;
class QPainterPath;

namespace zul {

// The strokes the status faces are made of, in the 16 × 16 logical square of a status image.
// The painter is antialiased and already scaled to the target's device pixel ratio, so every
// coordinate is a logical pixel and the faces stay sharp at any ratio.
namespace face {

// Where the eyes sit, shared so that faces of different moods line up in a list. An open eye
// covers whole pixels at ratio 1 (columns 5-6 and 9-10, rows 5-7), which keeps it sharp.
inline constexpr QPointF kLeftEye{6.0, 6.5};
inline constexpr QPointF kRightEye{10.0, 6.5};

// The colour of eyes, mouths and brows: dark enough to read on every face colour.
inline constexpr QColor kInk{40, 28, 16};

// A shaded disc with an outline a shade darker than its colour.
void Disc(QPainter& p, const QColor& colour);

// A path drawn with round caps in the ink colour.
void Stroke(QPainter& p, const QPainterPath& path, qreal width = 1.1);
void Line(QPainter& p, QPointF from, QPointF to, qreal width = 1.1);
QPainterPath Segment(QPointF from, QPointF to);

// Strokes a feature of the left half and its mirror image on the right half (brows, lids).
void Symmetric(QPainter& p, const QPainterPath& left, qreal width = 1.1);

// A filled shape with an ink outline.
void Outlined(QPainter& p, const QPainterPath& path, const QColor& fill, qreal width = 0.9);

// Eyes: open dots (taller than wide, lowered by `drop`), closed happy arcs (∩), closed
// sleeping arcs (∪), or crosses.
void DotEyes(QPainter& p, qreal radius = 1.0, qreal drop = 0);
void Dot(QPainter& p, QPointF centre, qreal radius = 1.0);
void HappyEye(QPainter& p, QPointF centre);
void SleepyEye(QPainter& p, QPointF centre);
void CrossEye(QPainter& p, QPointF centre);
using Eye = void (*)(QPainter& p, QPointF centre);
void Eyes(QPainter& p, Eye eye);  // the same eye on both sides

// A curve from one corner of the mouth to the other, bending down by `depth` at the middle
// (a smile for positive depth, a frown for negative).
QPainterPath Curve(qreal left, qreal right, qreal y, qreal depth);

// An open mouth: the curve closed by a straight upper lip.
QPainterPath OpenMouth(qreal left, qreal right, qreal y, qreal depth);

// A wavy line, the mouth of a face that feels unwell.
QPainterPath Wave(qreal left, qreal right, qreal y, qreal amplitude, int bumps);

// An ellipse, for small round mouths.
QPainterPath Oval(QPointF centre, qreal rx, qreal ry);

// Pink ovals on both cheeks.
void Cheeks(QPainter& p);

}  // namespace face
}  // namespace zul
