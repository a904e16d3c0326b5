#include "desktop/member_hint.h"

#include "desktop/fonts.h"

#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace zul {
namespace {

constexpr int kExtraWidth = 10;
constexpr int kExtraHeight = 3;

}  // namespace

TMemberHint::TMemberHint(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput) {
  setObjectName(QStringLiteral("MemberHint"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  // It opens under the pointer, which stays hidden until it moves away; its moves are the
  // list's.
  setCursor(Qt::BlankCursor);
  setMouseTracking(true);
  setFont(WindowFont());
  setPalette(QToolTip::palette());
}

void TMemberHint::ShowMembers(const QStringList& members, const QPoint& pointer) {
  members_ = members;
  const QFontMetrics metrics(font());
  int widest = 0;
  for (const QString& member : members)
    widest = std::max(widest, metrics.horizontalAdvance(member));
  const int width = widest + kExtraWidth;
  // The text height of a line is the font's, whatever the characters ("_" in the design).
  const int height = metrics.height() * static_cast<int>(members.size()) + kExtraHeight;
  setGeometry(pointer.x() - width / 2, pointer.y(), width, height);
  show();
  update();
}

void TMemberHint::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().toolTipBase());
  painter.setPen(palette().color(QPalette::ToolTipText));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  const QFontMetrics metrics(font());
  int top = 1;
  for (const QString& member : members_) {
    painter.drawText(QPoint(kTextIndent, top + metrics.ascent()), member);
    top += metrics.height();
  }
}

}  // namespace zul
