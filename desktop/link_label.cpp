/*
 * Makes a QLabel behave as a link by changing its palette, cursor and font; the event overrides
 * also pass each event on to QLabel.
 */
#include "desktop/link_label.h"

#include <QMouseEvent>
#include <QPalette>

namespace zul {

TLinkLabel::TLinkLabel(QWidget* parent) : QLabel(parent) {
  setCursor(Qt::PointingHandCursor);
  QPalette blue = palette();
  blue.setColor(QPalette::WindowText, Qt::blue);
  setPalette(blue);
}

void TLinkLabel::enterEvent(QEnterEvent* event) {
  SetUnderlined(true);
  QLabel::enterEvent(event);
}

void TLinkLabel::leaveEvent(QEvent* event) {
  SetUnderlined(false);
  QLabel::leaveEvent(event);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // Qt delivers the release here even when the pointer was dragged off the label, which is not a
  // click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit clicked();
  }
}

void TLinkLabel::SetUnderlined(bool on) {
  QFont underlined = font();
  underlined.setUnderline(on);
  setFont(underlined);
}

}  // namespace zul
