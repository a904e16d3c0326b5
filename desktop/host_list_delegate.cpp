/*
 * Paints the rows of the list and answers hit tests from the same geometry. For a row with an
 * item, paint lets the style draw everything but the caption, then PaintLabel writes the text into
 * the rectangle the style reserves for it. OverCount measures the same strings, from CountPrefix
 * and CountText, in that same rectangle, so the count reacts where it is drawn. The hovered row is
 * the delegate's only state of its own; setting it repaints nothing, so the caller has to update
 * the rows concerned.
 */
#include "desktop/host_list_delegate.h"

#include "desktop/host_list_model.h"
#include "desktop/status_images.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>

namespace zul {
namespace {

constexpr int kImageSize = 16;

bool IsHeader(const QModelIndex& index) {
  return index.data(THostListModel::HeaderRole).toBool();
}

bool IsGroup(const QModelIndex& index) {
  return index.data(THostListModel::GroupRole).toBool();
}

QStyle* StyleOf(const QStyleOptionViewItem& option) {
  // An option need not name a widget; the application's style then stands in.
  return option.widget ? option.widget->style() : QApplication::style();
}

// The top of a text of the font's height centred in rect, as the label and the header place it.
int CentredTextTop(const QRect& rect, const QFontMetrics& metrics) {
  // Both halves are cut to whole pixels separately: a height of 17 and a font height of 12 give 8
  // - 6, so the text starts 2 below the top.
  return rect.top() + rect.height() / 2 - metrics.height() / 2;
}

}  // namespace

QString THostListDelegate::CountPrefix(const QModelIndex& index) {
  return index.data().toString() + QStringLiteral(" (");
}

QString THostListDelegate::CountText(const QModelIndex& index) {
  return QString::number(index.data(THostListModel::MemberCountRole).toInt());
}

void THostListDelegate::initStyleOption(QStyleOptionViewItem* option,
                                        const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  if (IsHeader(index)) return;
  // The model returns nothing for Qt::DecorationRole, so the base call leaves the image out and it
  // has to be added here.
  option->icon = StatusIcon(index.data(THostListModel::StatusImageRole).toInt());
  option->features |= QStyleOptionViewItem::HasDecoration;
  option->decorationSize = QSize(kImageSize, kImageSize);
  // The label rectangle is the rest of the row, whatever the caption's width.
  option->showDecorationSelected = true;
  // The list never shows a selection, a focus frame or a hover highlight.
  option->state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
}

QSize THostListDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  QStyleOptionViewItem item = option;
  initStyleOption(&item, index);
  // Header rows have no check state and leave initStyleOption without an image, so both features
  // are forced on before measuring; otherwise their height could differ from that of the other
  // rows.
  item.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration;
  item.decorationSize = QSize(kImageSize, kImageSize);
  return StyleOf(item)->sizeFromContents(QStyle::CT_ItemViewItem, &item, QSize(), item.widget);
}

QStyleOptionViewItem THostListDelegate::OptionFor(const QAbstractItemView& view,
                                                  const QModelIndex& index) const {
  QStyleOptionViewItem option;
  option.initFrom(&view);
  option.font = view.font();
  option.fontMetrics = QFontMetrics(view.font());
  option.widget = &view;
  // Set after initFrom, which fills in the rectangle of the whole widget.
  option.rect = view.visualRect(index);
  return option;
}

QRect THostListDelegate::LabelRect(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  QStyleOptionViewItem item = option;
  // The style leaves room for the tick box and image only if the option says they are there, which
  // a plain option from OptionFor does not.
  initStyleOption(&item, index);
  return StyleOf(item)->subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget);
}

bool THostListDelegate::OverCount(const QStyleOptionViewItem& option, const QModelIndex& index,
                                  const QPoint& point) const {
  if (!IsGroup(index)) return false;
  const QRect label = LabelRect(option, index).adjusted(kTextIndent, 0, 0, 0);
  if (!label.contains(point)) return false;
  const QFontMetrics metrics(option.font);
  const QString prefix = CountPrefix(index);
  const int x = point.x() - label.left();
  // Here x counts from where PaintLabel starts the text. With a prefix 60 wide, a count of 14 and
  // a bracket of 4, the hits run from 60 to 76, so the closing bracket belongs to the link too.
  return x > metrics.horizontalAdvance(prefix) - 1 &&
         x < metrics.horizontalAdvance(prefix + CountText(index) + ')') - 1;
}

void THostListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  if (IsHeader(index)) {
    PaintHeader(painter, option, index);
    return;
  }
  QStyleOptionViewItem item = option;
  initStyleOption(&item, index);
  // The feature stays, so the style keeps the label rectangle free for the program's own text.
  item.text.clear();
  StyleOf(item)->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
  PaintLabel(painter, item, index);
}

void THostListDelegate::PaintLabel(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  const QRect label =
      StyleOf(option)->subElementRect(QStyle::SE_ItemViewItemText, &option, option.widget);
  const QFontMetrics metrics(option.font);
  const int x = label.left() + kTextIndent;
  const int baseline = CentredTextTop(label, metrics) + metrics.ascent();
  painter->save();
  // A caption too long for the label is cut off at its edge, without an ellipsis. The clip is
  // undone by restore, which both ways out of this method must reach.
  painter->setClipRect(label);
  painter->fillRect(label, option.palette.base());
  painter->setFont(option.font);
  painter->setPen(option.palette.color(QPalette::Text));
  if (!IsGroup(index)) {
    painter->drawText(QPoint(x, baseline), index.data().toString());
    painter->restore();
    return;
  }
  const QString prefix = CountPrefix(index);
  const QString count = CountText(index);
  painter->drawText(QPoint(x, baseline), prefix + count + ')');
  // The count again in blue over the black one: the group's link.
  const int countX = x + metrics.horizontalAdvance(prefix);
  // The black digits are wiped first, or their smoothed edges would show around the blue ones.
  painter->fillRect(QRect(countX, label.top(), metrics.horizontalAdvance(count), label.height()),
                    option.palette.base());
  QFont link = option.font;
  // The initial -1 matches no row, so nothing is underlined until a row is set.
  link.setUnderline(index.row() == hovered_count_);
  painter->setFont(link);
  painter->setPen(kCountColour);
  painter->drawText(QPoint(countX, baseline), count);
  painter->restore();
}

void THostListDelegate::PaintHeader(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
  const QRect row = option.rect;
  const QFontMetrics metrics(option.font);
  const QString caption = index.data().toString();
  painter->save();
  painter->fillRect(row, option.palette.base());
  painter->setPen(kHeaderLineColour);
  const int lineY = row.top() + row.height() / 2 + 1;
  painter->drawLine(row.left() + kHeaderLineInset, lineY, row.right() - kHeaderLineInset, lineY);
  const int width = metrics.horizontalAdvance(caption);
  // The width includes the blanks at the end of the caption, which widen the gap in the line on
  // the right.
  const QRect text(row.left() + (row.width() - width) / 2, CentredTextTop(row, metrics), width,
                   metrics.height());
  // The line must be drawn before this fill, which cuts the gap for the caption.
  painter->fillRect(text, option.palette.base());
  painter->setFont(option.font);
  painter->setPen(option.palette.color(QPalette::Text));
  painter->drawText(QPoint(text.left(), text.top() + metrics.ascent()), caption);
  painter->restore();
}

}  // namespace zul
