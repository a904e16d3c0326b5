#pragma once

#include <QPixmap>

#include <functional>

class QPainter;

namespace zul {

// A transparent square pixmap of `logicalSide` pixels at a device pixel ratio, painted
// antialiased by `paint` in a coordinate system where the square is `designSide` units wide.
// The drawings of this program are vectors, so they are painted afresh for every size and ratio
// instead of being scaled from one bitmap.
QPixmap PaintedPixmap(int logicalSide, qreal devicePixelRatio, qreal designSide,
                      const std::function<void(QPainter&)>& paint);

}  // namespace zul
