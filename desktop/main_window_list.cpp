#include "desktop/main_window.h"

#include "desktop/host_list_delegate.h"
#include "desktop/host_list_model.h"
#include "desktop/log_view.h"
#include "desktop/member_hint.h"
#include "desktop/zul_controller.h"
#include "ui_main_window.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstdlib>

namespace zul {
namespace {

// How far the pointer may move from the click that showed the members before they go.
constexpr int kHintSlack = 2;
constexpr int kWheelLines = 3;

bool IsUnder(const QWidget* widget, const QPointF& screenPoint) {
  return widget->rect().contains(widget->mapFromGlobal(screenPoint).toPoint());
}

}  // namespace

void TZul::SetUpList() {
  QTreeView* list = ui_->ListView1;
  delegate_ = new THostListDelegate(list);
  list->setItemDelegate(delegate_);
  list->setModel(&controller_.HostList());
  // One column as wide as the list: the rows span the list whatever its width.
  list->header()->setStretchLastSection(true);
  list->viewport()->setMouseTracking(true);
  list->viewport()->installEventFilter(this);
  list->installEventFilter(this);
  // Every wheel turn over the window, its children included, is the window's.
  qApp->installEventFilter(this);
}

int TZul::RowHeight() const {
  return ui_->ListView1->sizeHintForRow(THostListModel::kGroupHeaderRow);
}

bool TZul::eventFilter(QObject* watched, QEvent* event) {
  QTreeView* list = ui_->ListView1;
  switch (event->type()) {
    case QEvent::Wheel: {
      auto* widget = qobject_cast<QWidget*>(watched);
      if (!widget || widget->window() != this) break;
      FormMouseWheel(*static_cast<QWheelEvent*>(event));
      return true;
    }
    case QEvent::MouseMove: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (watched == list->viewport()) {
        ListView1MouseMove(mouse->position().toPoint());
      } else if (watched == MemberHint) {
        // Where the window system gives the hint the pointer, the list still counts it as its own.
        ListView1MouseMove(list->viewport()->mapFromGlobal(mouse->globalPosition()).toPoint());
      }
      break;
    }
    case QEvent::MouseButtonRelease:
      if (watched == list->viewport()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        ListView1MouseUp(mouse->button(), mouse->position().toPoint(),
                         mouse->globalPosition().toPoint());
      }
      break;
    case QEvent::FocusIn:
      if (watched == list) ListView1Enter();
      break;
    default:
      break;
  }
  return QMainWindow::eventFilter(watched, event);
}

// --- the group's count link and its members

void TZul::ListView1MouseMove(const QPoint& point) {
  QWidget* viewport = ui_->ListView1->viewport();
  auto pointerHidden = [viewport] { return viewport->cursor().shape() == Qt::BlankCursor; };
  if (!pointerHidden()) viewport->setCursor(Qt::ArrowCursor);
  int hovered = -1;
  if (std::abs(point.x() - HintOrigin.x()) > kHintSlack ||
      std::abs(point.y() - HintOrigin.y()) > kHintSlack) {
    MemberHint->hide();
    viewport->setCursor(Qt::ArrowCursor);
  }
  const QModelIndex index = ui_->ListView1->indexAt(point);
  if (index.isValid() && !pointerHidden() &&
      delegate_->OverCount(delegate_->OptionFor(*ui_->ListView1, index), index, point)) {
    viewport->setCursor(Qt::PointingHandCursor);
    hovered = index.row();
  }
  if (hovered == delegate_->HoveredCount()) return;
  delegate_->SetHoveredCount(hovered);
  viewport->update();
}

void TZul::ListView1MouseUp(Qt::MouseButton button, const QPoint& point,
                            const QPoint& screenPoint) {
  QWidget* viewport = ui_->ListView1->viewport();
  if (button != Qt::LeftButton || viewport->cursor().shape() != Qt::PointingHandCursor) return;
  const QModelIndex index = ui_->ListView1->indexAt(point);
  if (!controller_.HostList().Item(index.row())) return;
  MemberHint->ShowMembers(index.data(THostListModel::MembersRole).toStringList(), screenPoint);
  HintOrigin = point;
  // Hidden over the list until the pointer leaves the click's place.
  viewport->setCursor(Qt::BlankCursor);
}

// The list never keeps the keyboard focus: the log view takes it.
void TZul::ListView1Enter() {
  ui_->Console->setFocus(Qt::OtherFocusReason);
}

// --- the wheel

// Over the log view it scrolls three lines of the window's font, over the list three rows;
// anywhere else it does nothing. Either way the turn is taken.
void TZul::FormMouseWheel(const QWheelEvent& event) {
  const int delta = event.angleDelta().y();
  if (delta == 0) return;
  const int direction = delta > 0 ? 1 : -1;
  const QPointF point = event.globalPosition();
  if (IsUnder(ui_->Console, point)) {
    ui_->Console->ScrollBy(kWheelLines * QFontMetrics(font()).height() * direction);
  } else if (IsUnder(ui_->ListView1, point)) {
    QScrollBar* bar = ui_->ListView1->verticalScrollBar();
    bar->setValue(bar->value() - kWheelLines * RowHeight() * direction);
  }
}

}  // namespace zul
