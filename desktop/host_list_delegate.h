#pragma once

#include <QColor>
#include <QStyledItemDelegate>

class QAbstractItemView;

namespace zul {

// Draws the rows of the host list (THostListModel). A row with an item gets the style's tick box
// and its status image; the label rectangle after them is drawn here alone, so the view's own
// caption never shows in it: the caption 5 pixels in and vertically centred, and for a group
// " (" + member count + ")" after it, with the count in blue as the group's link, underlined on
// the row set by SetHoveredCount. A header row is a line across the row with its caption centred
// over it. Widths are measured in the view's font. GUI thread only.
class THostListDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  static constexpr int kTextIndent = 5;
  static constexpr int kHeaderLineInset = 3;
  static inline const QColor kHeaderLineColour{127, 157, 185};
  static inline const QColor kCountColour{Qt::blue};

  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  // Every row is as high as one with a tick box and an image, header rows too.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The option the view would paint the row of index with, in viewport coordinates.
  QStyleOptionViewItem OptionFor(const QAbstractItemView& view, const QModelIndex& index) const;
  // The label rectangle of a row with an item.
  QRect LabelRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;
  // Whether point lies on the member count of a group row: inside the label rectangle with its
  // left edge moved in by the indent, and past the width of caption + " (" but short of the
  // width of the whole text, both less one.
  bool OverCount(const QStyleOptionViewItem& option, const QModelIndex& index,
                 const QPoint& point) const;

  int HoveredCount() const { return hovered_count_; }
  void SetHoveredCount(int row) { hovered_count_ = row; }

  // What the label of a group row shows before its count, and the count.
  static QString CountPrefix(const QModelIndex& index);
  static QString CountText(const QModelIndex& index);

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

 private:
  void PaintHeader(QPainter* painter, const QStyleOptionViewItem& option,
                   const QModelIndex& index) const;
  void PaintLabel(QPainter* painter, const QStyleOptionViewItem& option,
                  const QModelIndex& index) const;

  int hovered_count_ = -1;
};

}  // namespace zul
