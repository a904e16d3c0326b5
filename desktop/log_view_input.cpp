// The log view's mouse and keyboard: selection and copying, links, hints.
#include "desktop/log_view.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>

#include <utility>

namespace zul {

// --- places

std::optional<TLogView::TPlace> TLogView::PlaceAt(const QPoint& viewportPos, bool exact) const {
  if (lines_.empty()) return std::nullopt;
  // Lines are placed in content coordinates, counted from the top of the oldest line, so the
  // viewport position is converted before the search.
  const qreal contentY = ContentY(viewportPos.y());
  const int index = LineAtY(contentY);
  if (index < 0) {
    // The lines follow one another without a gap: above the first or below the last one.
    if (exact) return std::nullopt;
    return contentY < 0 ? TPlace{first_serial_, 0}
                        : TPlace{first_serial_ + MessageCount() - 1, lines_.back().Line.Length()};
  }
  const QPointF inLine = QPointF(viewportPos) - LineOrigin(index);
  const TLogViewLine& line = lines_[index].Line;
  // CharacterAt gives -1 beside the text, so an exact search can still fail here, while CursorAt
  // settles on the nearest position.
  const int position = exact ? line.CharacterAt(inLine) : line.CursorAt(inLine);
  if (position < 0) return std::nullopt;
  return TPlace{first_serial_ + index, position};
}

std::optional<TLogView::TLinkRef> TLogView::LinkAt(const QPoint& viewportPos) const {
  const std::optional<TPlace> place = PlaceAt(viewportPos, true);
  if (!place) return std::nullopt;
  const TLogViewLine& line = LineBySerial(place->Serial)->Line;
  const TLogViewLine::TLink* link = line.LinkAt(place->Position);
  if (!link) return std::nullopt;
  // The link is kept as an index, found by its distance from the start of the vector, so a
  // reference stays comparable after its line has gone.
  return TLinkRef{place->Serial, static_cast<int>(link - line.Links().data())};
}

const TLogViewLine::TLink* TLogView::LinkOf(const TLinkRef& ref) const {
  const TShownLine* shown = LineBySerial(ref.Serial);
  // Null once the line has been dropped. The index needs no check, since a line's links are filled
  // only in its constructor.
  return shown ? &shown->Line.Links()[static_cast<std::size_t>(ref.Link)] : nullptr;
}

void TLogView::ForgetDroppedLines() {
  const auto dropped = [this](long long serial) { return serial < first_serial_; };
  if (lines_.empty()) {
    anchor_.reset();
  } else if (anchor_) {
    const TPlace first{first_serial_, 0};
    if (dropped(anchor_->Serial)) anchor_ = first;
    if (dropped(head_.Serial)) head_ = first;
  }
  // Goes through Hover so that the pointing hand is taken back as well.
  if (hovered_ && dropped(hovered_->Serial)) Hover(std::nullopt);
  if (pressed_ && dropped(pressed_->Serial)) pressed_.reset();
}

// --- drawing the selection and the hovered link

QList<QTextLayout::FormatRange> TLogView::ExtraFormats(long long serial) const {
  QList<QTextLayout::FormatRange> formats;
  if (hovered_ && hovered_->Serial == serial) {
    const TLogViewLine::TLink* link = LinkOf(*hovered_);
    QTextCharFormat underline;
    underline.setFontUnderline(true);
    formats.append({link->Start, link->Length, underline});
  }
  if (anchor_ && *anchor_ != head_) {
    // Places compare by serial first and then by position, so an upward drag, with head_ before
    // anchor_, comes out in reading order.
    const TPlace from = std::min(*anchor_, head_), to = std::max(*anchor_, head_);
    if (serial >= from.Serial && serial <= to.Serial) {
      const int start = serial == from.Serial ? from.Position : 0;
      const int end = serial == to.Serial ? to.Position : LineBySerial(serial)->Line.Length();
      QTextCharFormat selected;
      selected.setBackground(palette().highlight());
      selected.setForeground(palette().highlightedText());
      if (end > start) formats.append({start, end - start, selected});
    }
  }
  return formats;
}

void TLogView::Hover(const std::optional<TLinkRef>& link) {
  // Runs at every mouse move, so the viewport is repainted only when the link changes.
  if (hovered_ == link) return;
  hovered_ = link;
  viewport()->setCursor(hovered_ ? Qt::PointingHandCursor : Qt::IBeamCursor);
  viewport()->update();
}

// --- selection

void TLogView::SelectAll() {
  if (lines_.empty()) return;
  anchor_ = TPlace{first_serial_, 0};
  head_ = TPlace{first_serial_ + MessageCount() - 1, lines_.back().Line.Length()};
  viewport()->update();
  CopySelection();
}

QString TLogView::SelectedText() const {
  if (!anchor_ || *anchor_ == head_) return {};
  const TPlace from = std::min(*anchor_, head_), to = std::max(*anchor_, head_);
  QStringList parts;
  for (long long serial = from.Serial; serial <= to.Serial; ++serial) {
    const TLogViewLine& line = LineBySerial(serial)->Line;
    parts << line.Text(serial == from.Serial ? from.Position : 0,
                       serial == to.Serial ? to.Position : line.Length());
  }
  // One line break per message; the places where a message wraps on screen add none.
  return parts.join(QLatin1Char('\n'));
}

void TLogView::CopySelection() {
  const QString text = SelectedText();
  if (text.isEmpty()) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(text);
  // Fills the separate selection clipboard on platforms that have one, such as X11.
  if (clipboard->supportsSelection()) clipboard->setText(text, QClipboard::Selection);
}

// --- events

void TLogView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  const QPoint at = event->position().toPoint();
  anchor_ = PlaceAt(at, false);
  // Both ends start at the same place, which counts as no selection until the mouse moves.
  if (anchor_) head_ = *anchor_;
  selecting_ = true;
  pressed_ = LinkAt(at);
  viewport()->update();
}

void TLogView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (selecting_ && (event->buttons() & Qt::LeftButton)) {
    if (const std::optional<TPlace> place = PlaceAt(at, false)) head_ = *place;
    viewport()->update();
  }
  Hover(LinkAt(at));
}

void TLogView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(event);
  selecting_ = false;
  // Taken out before either return below, so a press can't carry over to a later release.
  const std::optional<TLinkRef> pressed = std::exchange(pressed_, std::nullopt);
  // A drag that selected something copies it and raises no link, even if it began and ended on the
  // same one.
  if (anchor_ && *anchor_ != head_) {
    CopySelection();
    return;
  }
  anchor_.reset();
  // Matching the link under the mouse also proves that its line still exists, so LinkOf can't
  // return null here.
  if (pressed && pressed == LinkAt(event->position().toPoint())) {
    const TLogViewLine::TLink* link = LinkOf(*pressed);
    emit Link(link->Name, QString(), link->Hint);
  }
}

void TLogView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    CopySelection();
  } else if (event->matches(QKeySequence::SelectAll)) {
    SelectAll();
  } else {
    QAbstractScrollArea::keyPressEvent(event);
  }
}

bool TLogView::viewportEvent(QEvent* event) {
  // No mouse move arrives once the pointer is outside, so the underline is cleared here; the event
  // still goes on to the base class.
  if (event->type() == QEvent::Leave) Hover(std::nullopt);
  if (event->type() != QEvent::ToolTip) return QAbstractScrollArea::viewportEvent(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  const std::optional<TLinkRef> link = LinkAt(help->pos());
  const QString hint = link ? LinkOf(*link)->Hint : QString();
  // A blank hint, or no link, also takes down the tooltip of the link shown before.
  if (hint.trimmed().isEmpty()) {
    QToolTip::hideText();
  } else {
    // Rich text of our own making, so that a hint is never read as markup.
    QToolTip::showText(help->globalPos(), "<qt>" + hint.toHtmlEscaped() + "</qt>", viewport());
  }
  return true;
}

}  // namespace zul
