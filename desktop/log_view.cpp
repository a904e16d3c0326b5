/*
 * Keeps log messages as laid-out lines, stacks them by height and paints those in view. AddMessage
 * lays out a new line and then follows the end of the log, unless the reader has scrolled up, in
 * which case only the range grows and surplus lines stay until the end is reached again. Tops and
 * serial numbers keep counting when old lines are dropped, so the remaining lines need no new
 * layout. After a change of lines or sizes UpdateScrollRange must run, and ScrolledUp must be
 * asked before it, as it compares the bar with the range.
 */
#include "desktop/log_view.h"

#include "platform/clock.h"

#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace zul {
namespace {

constexpr int kMargin = 2;

// The family asked for and the CJK font of our platform, which fontconfig does not know by
// that name.
QFont LogFont() {
  QFont font;
  font.setFamilies({QStringLiteral("新細明體"), QStringLiteral("PMingLiU"),
                    QStringLiteral("WenQuanYi Micro Hei")});
  font.setPointSize(9);
  return font;
}

}  // namespace

TLogView::TLogView(QWidget* parent)
    : QAbstractScrollArea(parent), scroll_(new QVariantAnimation(this)) {
  setFont(LogFont());
  setFocusPolicy(Qt::StrongFocus);
  // Always there, so that its coming and going never changes the width lines are laid out for.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setMouseTracking(true);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  // Messages held back while the reader looked at older ones go once they are back at the end;
  // queued, because dropping them changes the very scroll range that is reporting.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    if (MessageCount() <= kMaxMessages || ScrolledUp()) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
          // Asked again because the reader may have scrolled up between the queueing and this
          // call.
          if (ScrolledUp()) return;
          DropSurplus();
          ShowBottom();
        },
        Qt::QueuedConnection);
  });
  connect(scroll_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& elapsed) { StepScroll(elapsed.toInt()); });
}

// --- messages

void TLogView::AddMessage(const std::string& markup) {
  const bool scrolledUp = ScrolledUp();
  const QString prefix =
      QLatin1Char('[') + QLocale().toString(Now(), QStringLiteral("ddd hh:mm")) + "] ";
  const qreal top = lines_.empty() ? 0 : lines_.back().Top + lines_.back().Line.Height();
  // The new line has its height only after Layout, so the scroll range is worked out after that.
  TShownLine& shown = lines_.emplace_back(prefix, ParseLogMarkup(markup));
  shown.Line.Layout(font(), LayoutWidth(), static_cast<bool>(images_));
  shown.Top = top;
  if (scrolledUp) {
    UpdateScrollRange();
    viewport()->update();
  } else {
    DropSurplus();
    ShowBottom();
  }
  emit TextAdded(MessageCount(), scrolledUp);
}

void TLogView::Clear() {
  scroll_->stop();
  // Cleared messages use up their serials, so one remembered from before the clearing finds no
  // line later.
  first_serial_ += MessageCount();
  lines_.clear();
  ForgetDroppedLines();
  UpdateScrollRange();
  viewport()->update();
}

bool TLogView::ScrolledUp() const {
  // If all lines fit, the maximum is 0 and this is false. It is true during an animated scroll
  // that has not yet reached the end.
  return verticalScrollBar()->value() < verticalScrollBar()->maximum();
}

void TLogView::DropSurplus() {
  if (MessageCount() <= kMaxMessages) return;
  while (MessageCount() > kMaxMessages) {
    lines_.pop_front();
    // Goes up with each dropped line, so that index plus first_serial_ still names the same
    // message.
    ++first_serial_;
  }
  ForgetDroppedLines();
}

void TLogView::ShowBottom() {
  UpdateScrollRange();
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  viewport()->update();
}

void TLogView::SetImageProvider(ImageProvider provider) {
  images_ = std::move(provider);
  LayoutAll();
}

QString TLogView::ShownText(int message) const {
  return message >= 0 && message < MessageCount() ? lines_[message].Line.ShownText() : QString();
}

QPoint TLogView::PointOf(int message, int position) const {
  if (message < 0 || message >= MessageCount()) return {};
  return (LineOrigin(message) + lines_[message].Line.PointOf(position)).toPoint();
}

const TLogView::TShownLine* TLogView::LineBySerial(long long serial) const {
  // With first_serial_ at 12, serial 15 is index 3, while the dropped serial 11 gives -1 and so
  // null.
  const long long index = serial - first_serial_;
  return index >= 0 && index < MessageCount() ? &lines_[static_cast<std::size_t>(index)] : nullptr;
}

// --- layout

qreal TLogView::LayoutWidth() const {
  // Never below 1, even when the viewport is narrower than its margins.
  return std::max(1, viewport()->width() - 2 * kMargin);
}

void TLogView::LayoutAll() {
  // Must be read before the new heights change the range, or a view at the end could be taken for
  // one scrolled up.
  const bool atBottom = !ScrolledUp();
  laid_out_width_ = LayoutWidth();
  qreal top = 0;
  for (TShownLine& shown : lines_) {
    shown.Line.Layout(font(), laid_out_width_, static_cast<bool>(images_));
    shown.Top = top;
    top += shown.Line.Height();
  }
  if (atBottom) {
    ShowBottom();
  } else {
    UpdateScrollRange();
    viewport()->update();
  }
}

qreal TLogView::ContentTop() const {
  return lines_.empty() ? 0 : lines_.front().Top;
}

void TLogView::UpdateScrollRange() {
  const qreal height =
      lines_.empty() ? 0 : lines_.back().Top + lines_.back().Line.Height() - ContentTop();
  // A height of 150.4 becomes 151 + 4 = 155; in a viewport 100 high the bar then runs from 0 to
  // 55.
  const int content = static_cast<int>(std::ceil(height)) + 2 * kMargin;
  QScrollBar* bar = verticalScrollBar();
  bar->setRange(0, std::max(0, content - viewport()->height()));
  bar->setPageStep(viewport()->height());
  bar->setSingleStep(fontMetrics().height());
}

qreal TLogView::ContentY(int viewportY) const {
  return viewportY - kMargin + verticalScrollBar()->value();
}

int TLogView::LineAtY(qreal contentY) const {
  const qreal y = contentY + ContentTop();
  // Finds the first line that starts below y, so the one before it is the candidate; this relies
  // on tops in ascending order. With tops 0, 15 and 30, a y of 20 stops at index 2 and yields 1.
  const auto after =
      std::upper_bound(lines_.begin(), lines_.end(), y,
                       [](qreal at, const TShownLine& line) { return at < line.Top; });
  if (after == lines_.begin()) return -1;
  const int index = static_cast<int>(after - lines_.begin()) - 1;
  // Past the bottom of the last line there is no hit.
  return y < lines_[index].Top + lines_[index].Line.Height() ? index : -1;
}

QPointF TLogView::LineOrigin(int index) const {
  return {static_cast<qreal>(kMargin),
          kMargin + lines_[index].Top - ContentTop() - verticalScrollBar()->value()};
}

void TLogView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::Text));
  const QRect area = event->rect();
  const qreal top = ContentY(area.top());
  // Above the first line is the margin; below the last there is nothing to draw.
  int index = top < 0 ? 0 : LineAtY(top);
  if (index < 0) return;
  for (; index < MessageCount(); ++index) {
    const QPointF origin = LineOrigin(index);
    if (origin.y() > area.bottom()) break;
    const TShownLine& shown = lines_[index];
    shown.Line.Draw(painter, origin, ExtraFormats(first_serial_ + index), images_);
  }
}

void TLogView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  acceleration_ = viewport()->height();
  deceleration_ = 2 * viewport()->height();
  // Only a new width moves the line breaks; a new height just needs the range adjusted, keeping a
  // view at the end there.
  if (LayoutWidth() != laid_out_width_) {
    LayoutAll();
  } else if (ScrolledUp()) {
    UpdateScrollRange();
  } else {
    ShowBottom();
  }
}

void TLogView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) LayoutAll();
}

void TLogView::scrollContentsBy(int, int) {
  // Everything is repainted, since LineOrigin takes the bar's value at paint time.
  viewport()->update();
}

// --- scrolling

void TLogView::ScrollBy(int pixels) {
  QScrollBar* bar = verticalScrollBar();
  const bool moving = scroll_->state() == QAbstractAnimation::Running;
  const int target =
      std::clamp((moving ? scroll_to_ : bar->value()) - pixels, bar->minimum(), bar->maximum());
  scroll_->stop();
  if (!smooth_) {
    bar->setValue(target);
    return;
  }
  // The new path starts where the bar is now, which may be midway through the stopped one.
  scroll_from_ = bar->value();
  scroll_to_ = target;
  path_ = TSmoothScroll(scroll_to_ - scroll_from_, acceleration_, deceleration_);
  const int duration = std::max(1, path_.DurationMs());
  // Running from 0 to the duration makes the animated value the elapsed milliseconds, as
  // StepScroll expects; the curve itself comes from path_.
  scroll_->setStartValue(0);
  scroll_->setEndValue(duration);
  scroll_->setDuration(duration);
  scroll_->start();
}

void TLogView::StepScroll(int elapsedMs) {
  // Reckoned from the fixed start, so a late or skipped step causes no drift.
  verticalScrollBar()->setValue(scroll_from_ + path_.OffsetAt(elapsedMs));
}

}  // namespace zul
