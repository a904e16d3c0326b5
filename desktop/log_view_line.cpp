/*
 * Turns the runs of one message into a single folded text with colour, link and image positions,
 * then lays it out, draws it and maps points to characters and back. The constructor fixes the
 * text and those positions once; Layout can be repeated for another font, width or image setting.
 * Drawing images and finding points rely on the boxes and height that Layout leaves behind, so it
 * has to come first. Positions index the same text throughout, with each image holding one
 * character.
 */
#include "desktop/log_view_line.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>

namespace zul {
namespace {

// An image stands in the text as a character of no width (one that joins, so no line breaks
// at it); spaced out to the image's width when images are shown.
constexpr QChar kImageMark(0x2060);

const QColor kLinkColour(Qt::blue);
const QColor kGreen(0, 128, 0);  // clGreen

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Blanks as the view shows them, across the runs of a line: a run of them is one blank. Line
// and paragraph breaks count as blanks, so a message is one line of the view.
class TBlankFolder {
 public:
  // blank_ outlives the call, so folding continues across runs: "a " followed by " b" gives "a "
  // and then "b".
  QString Fold(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
      if (!IsBlank(c)) {
        shown += c;
        blank_ = false;
      } else if (!blank_) {
        shown += QLatin1Char(' ');
        blank_ = true;
      }
    }
    return shown;
  }
  void Break() { blank_ = false; }  // an image between two blanks keeps both

 private:
  static bool IsBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\v') || c == QLatin1Char('\f') || c == QLatin1Char('\r') ||
           c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
  }

  bool blank_ = false;
};

QTextCharFormat Coloured(const QColor& colour) {
  QTextCharFormat format;
  format.setForeground(colour);
  return format;
}

}  // namespace

TLogViewLine::TLogViewLine(const QString& prefix, const std::vector<TLogRun>& runs) {
  TBlankFolder blanks;
  text_ = blanks.Fold(prefix);
  for (const TLogRun& run : runs) {
    // Taken before the run is added, so ranges count folded characters. After the 12 characters of
    // "[Mon 12:30] ", a link "open  log" with two blanks starts at 12 and has length 8.
    const int start = Length();
    if (run.Type == TLogRun::Kind::Image) {
      blanks.Break();
      images_.push_back({start, run.Image});
      text_ += kImageMark;
      continue;
    }
    text_ += blanks.Fold(FromUtf8(run.Text));
    const int length = Length() - start;
    // A link is blue even when its run is also green. One whose text folds away entirely gets
    // length 0, which LinkAt never matches.
    if (run.Type == TLogRun::Kind::Link) {
      links_.push_back({start, length, FromUtf8(run.Name), FromUtf8(run.Hint)});
      formats_.append({start, length, Coloured(kLinkColour)});
    } else if (run.Green) {
      formats_.append({start, length, Coloured(kGreen)});
    }
  }
  layout_.setText(text_);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);  // long addresses, paths
  layout_.setTextOption(option);
  layout_.setCacheEnabled(true);  // shaped once, drawn at every paint
}

void TLogViewLine::Layout(const QFont& font, qreal width, bool withImages) {
  images_shown_ = withImages;
  // The spacing goes into a copy, so a later layout without images starts from the colours alone.
  QList<QTextLayout::FormatRange> formats = formats_;
  if (withImages) {
    QTextCharFormat spaced;
    spaced.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    // The mark has no width of its own, so this spacing is what opens the 16 pixels the picture is
    // drawn in.
    spaced.setFontLetterSpacing(kImageSize);
    for (const TImage& image : images_) formats.append({image.Position, 1, spaced});
  }
  layout_.setFont(font);
  layout_.setFormats(formats);
  boxes_.clear();
  qreal top = 0;
  layout_.beginLayout();
  for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
    line.setLineWidth(std::max<qreal>(width, 1));
    // A 13 pixel high text line with an image gets a box of 16 and is moved down 1.5 to stay
    // centred; the next line then starts 16 lower. A line already 20 high keeps its height.
    const qreal box = withImages && HasImageIn(line.textStart(), line.textLength())
                          ? std::max<qreal>(line.height(), kImageSize)
                          : line.height();
    line.setPosition(QPointF(0, top + (box - line.height()) / 2));
    boxes_.push_back({top, box});
    top += box;
  }
  layout_.endLayout();
  height_ = top;
}

bool TLogViewLine::HasImageIn(int start, int length) const {
  return std::any_of(images_.begin(), images_.end(), [&](const TImage& image) {
    return image.Position >= start && image.Position < start + length;
  });
}

void TLogViewLine::Draw(QPainter& painter, const QPointF& origin,
                        const QList<QTextLayout::FormatRange>& extra,
                        const ImageProvider& images) const {
  layout_.draw(&painter, origin, extra);
  // If the layout reserved no room for images, drawing them would cover the text.
  if (!images_shown_ || !images) return;
  const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  for (const TImage& image : images_) {
    const QTextLine line = layout_.lineForTextPosition(image.Position);
    if (!line.isValid()) continue;
    const TBox& box = boxes_[static_cast<std::size_t>(line.lineNumber())];
    // Centres the picture in its box: in one 20 high it starts 2 below the top.
    const QRectF room(origin.x() + line.cursorToX(image.Position),
                      origin.y() + box.Top + (box.Height - kImageSize) / 2, kImageSize, kImageSize);
    const QPixmap picture = images(image.Index, dpr);
    // The picture is scaled to the 16 by 16 room whatever its pixel size; a null one leaves the
    // room empty.
    if (!picture.isNull()) painter.drawPixmap(room, picture, QRectF(picture.rect()));
  }
}

int TLogViewLine::BoxAt(qreal y) const {
  // Finds the first box starting below y and steps back one: with tops 0, 16 and 29, y = 20 finds
  // the third and returns index 1. Callers rule out an empty layout first, as the result would be
  // 0 there too.
  const auto after = std::upper_bound(boxes_.begin(), boxes_.end(), y,
                                      [](qreal at, const TBox& box) { return at < box.Top; });
  return std::max(0, static_cast<int>(after - boxes_.begin()) - 1);
}

int TLogViewLine::CharacterAt(const QPointF& point) const {
  if (boxes_.empty() || point.y() < 0 || point.y() >= height_) return -1;
  const QTextLine line = layout_.lineAt(BoxAt(point.y()));
  // The space beside a wrapped or short line belongs to no character, so a link isn't hit there.
  if (point.x() < line.x() || point.x() >= line.x() + line.naturalTextWidth()) return -1;
  return line.xToCursor(point.x(), QTextLine::CursorOnCharacter);
}

int TLogViewLine::CursorAt(const QPointF& point) const {
  if (boxes_.empty()) return 0;
  if (point.y() < 0) return 0;
  if (point.y() >= height_) return Length();
  // By default xToCursor picks the nearest gap between characters, which suits the end of a
  // selection; CharacterAt asks for the character itself.
  return layout_.lineAt(BoxAt(point.y())).xToCursor(point.x());
}

QPointF TLogViewLine::PointOf(int position) const {
  const QTextLine line = layout_.lineForTextPosition(position);
  if (!line.isValid()) return {};
  const TBox& box = boxes_[static_cast<std::size_t>(line.lineNumber())];
  const qreal left = line.cursorToX(position);
  // For the last character of a wrapped line the next position lies on the following line, so the
  // right edge of the text is used instead.
  const qreal right = position + 1 < line.textStart() + line.textLength()
                          ? line.cursorToX(position + 1)
                          : line.x() + line.naturalTextWidth();
  return {(left + right) / 2, box.Top + box.Height / 2};
}

const TLogViewLine::TLink* TLogViewLine::LinkAt(int position) const {
  for (const TLink& link : links_) {
    if (position >= link.Start && position < link.Start + link.Length) return &link;
  }
  return nullptr;
}

QString TLogViewLine::Text(int from, int to) const {
  QString text = text_.mid(from, to - from);
  // Goes backwards because each removal shifts what follows. With from = 2 and images at 4 and 7,
  // index 5 is removed first and then 2, which is still right. The images are in ascending order,
  // as the constructor appends them.
  for (auto image = images_.rbegin(); image != images_.rend(); ++image) {
    if (image->Position >= from && image->Position < to) text.remove(image->Position - from, 1);
  }
  return text;
}

QString TLogViewLine::ShownText() const {
  QString text = text_;
  // Swaps one character for one, so positions in the result match those used for links and
  // PointOf.
  for (const TImage& image : images_) text[image.Position] = QChar::ObjectReplacementCharacter;
  return text;
}

}  // namespace zul
