#include "desktop/painted_pixmap.h"

#include <QPainter>

namespace zul {

QPixmap PaintedPixmap(int logicalSide, qreal devicePixelRatio, qreal designSide,
                      const std::function<void(QPainter&)>& paint) {
  const int side = qRound(logicalSide * devicePixelRatio);
  QPixmap pixmap(side, side);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // Scaling by the rounded side keeps the drawing filling the pixmap at ratios like 1.3.
  const qreal scale = side / devicePixelRatio / designSide;
  painter.scale(scale, scale);
  paint(painter);
  return pixmap;
}

}  // namespace zul
