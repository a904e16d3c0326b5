#pragma once

#include "platform/log_markup.h"

#include <QList>
#include <QPixmap>
#include <QString>
#include <QTextLayout>

#include <functional>
#include <vector>

class QPainter;

namespace zul {

// One message of the log view as it is drawn: the shown text (the time stamp, then the runs,
// every run of blanks folded into one), its colours, links and images, laid out for a width.
// Positions are indexes into the shown text; an image stands there as one character.
class TLogViewLine {
 public:
  struct TLink {
    int Start = 0, Length = 0;
    QString Name, Hint;
  };
  using ImageProvider = std::function<QPixmap(int index, qreal dpr)>;
  static constexpr int kImageSize = 16;

  TLogViewLine(const QString& prefix, const std::vector<TLogRun>& runs);

  // Lays the line out in `font` for `width` pixels; images take room only `withImages`.
  void Layout(const QFont& font, qreal width, bool withImages);
  qreal Height() const { return height_; }
  int Length() const { return static_cast<int>(text_.size()); }

  // Draws the line with its top left at `origin`; `extra` adds the selection or a hovered
  // link's underline. Without a provider the images draw nothing.
  void Draw(QPainter& painter, const QPointF& origin, const QList<QTextLayout::FormatRange>& extra,
            const ImageProvider& images) const;

  // In line coordinates: the character under `point` (-1 when none), the cursor position
  // nearest to it (for selecting), and the middle of the character at `position`.
  int CharacterAt(const QPointF& point) const;
  int CursorAt(const QPointF& point) const;
  QPointF PointOf(int position) const;

  const TLink* LinkAt(int position) const;  // none when `position` is in no link
  const std::vector<TLink>& Links() const { return links_; }
  // The shown text from `from` to `to`, the images left out; ShownText has U+FFFC for them.
  QString Text(int from, int to) const;
  QString ShownText() const;

 private:
  struct TImage {
    int Position, Index;
  };
  struct TBox {  // the room of one QTextLine, which may be taller than its text
    qreal Top, Height;
  };

  int BoxAt(qreal y) const;  // the line of the layout at `y`, clamped to the first and last
  bool HasImageIn(int start, int length) const;

  QString text_;
  QList<QTextLayout::FormatRange> formats_;
  std::vector<TImage> images_;
  std::vector<TLink> links_;
  QTextLayout layout_;
  std::vector<TBox> boxes_;
  qreal height_ = 0;
  bool images_shown_ = false;
};

}  // namespace zul
