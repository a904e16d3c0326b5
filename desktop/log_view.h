#pragma once

#include "desktop/log_view_line.h"
#include "desktop/smooth_scroll.h"

#include <QAbstractScrollArea>
#include <QPixmap>
#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <string>

class QVariantAnimation;

namespace zul {

// The main window's log view (Console). Every message is one line of the view:
// "[ddd hh:nn] " (short day name, hours, minutes of the program's clock) and the message's log
// markup, drawn from the runs of ParseLogMarkup: status images from the window's image
// provider, green spans, and links in blue, underlined under the mouse, with their hint as a
// tooltip. A link opens nothing: a click raises Link(name, no params, hint). Runs of blanks show
// as one blank, and line breaks inside a message as a blank. Nothing of a message is ever read
// as markup of Qt's.
//
// At most kMaxMessages are kept, the oldest going first, but none while the reader has scrolled
// up: the surplus goes once they are back at the bottom. A message costs the same to add however
// many there are, since each is laid out on its own. Selecting text (mouse, or Ctrl+A) copies it
// to the clipboard. GUI thread only.
class TLogView : public QAbstractScrollArea {
  Q_OBJECT
  Q_PROPERTY(int AccelerationRange READ AccelerationRange WRITE SetAccelerationRange)
  Q_PROPERTY(int DecelerationRange READ DecelerationRange WRITE SetDecelerationRange)

 public:
  using ImageProvider = TLogViewLine::ImageProvider;
  static constexpr int kMaxMessages = 500;

  explicit TLogView(QWidget* parent = nullptr);

  void AddMessage(const std::string& markup);
  void Clear();
  int MessageCount() const { return static_cast<int>(lines_.size()); }

  // Scrolls by `pixels`, positive towards older messages; smoothly when that is switched on.
  void ScrollBy(int pixels);
  void SetSmoothScrolling(bool on) { smooth_ = on; }
  bool SmoothScrolling() const { return smooth_; }
  // The distances over which a smooth scroll speeds up and slows down; every resize sets them
  // to the client height and twice the client height.
  int AccelerationRange() const { return acceleration_; }
  void SetAccelerationRange(int pixels) { acceleration_ = pixels; }
  int DecelerationRange() const { return deceleration_; }
  void SetDecelerationRange(int pixels) { deceleration_ = pixels; }

  // Where the status images come from; until one is set, images take no room.
  void SetImageProvider(ImageProvider provider);

  // What message `message` (0: the oldest kept) shows, U+FFFC standing for each image, and
  // where its character `position` is in the viewport.
  QString ShownText(int message) const;
  QPoint PointOf(int message, int position) const;

  void SelectAll();
  QString SelectedText() const;

 signals:
  void Link(QString name, QString params, QString hint);
  void TextAdded(int lineCount, bool scrolledUp);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  struct TShownLine {
    TShownLine(const QString& prefix, const std::vector<TLogRun>& runs) : Line(prefix, runs) {}
    TLogViewLine Line;
    qreal Top = 0;  // in a frame that only moves when all lines are laid out again
  };
  // A place in the view: a line by its serial (counted since the view was made) and a
  // position in it. Serials stay valid while older lines go.
  struct TPlace {
    long long Serial = 0;
    int Position = 0;
    auto operator<=>(const TPlace&) const = default;
  };
  struct TLinkRef {
    long long Serial = 0;
    int Link = 0;
    bool operator==(const TLinkRef&) const = default;
  };

  // --- lines (log_view.cpp)
  bool ScrolledUp() const;
  void DropSurplus();
  void ShowBottom();  // the scroll range again, at its end
  void LayoutAll();
  void UpdateScrollRange();
  qreal ContentTop() const;
  const TShownLine* LineBySerial(long long serial) const;
  qreal ContentY(int viewportY) const;  // from the top of the oldest line
  int LineAtY(qreal contentY) const;    // index, or -1
  QPointF LineOrigin(int index) const;  // in viewport coordinates
  qreal LayoutWidth() const;
  void StepScroll(int elapsedMs);

  // --- input (log_view_input.cpp)
  std::optional<TPlace> PlaceAt(const QPoint& viewportPos, bool exact) const;
  std::optional<TLinkRef> LinkAt(const QPoint& viewportPos) const;
  const TLogViewLine::TLink* LinkOf(const TLinkRef& ref) const;
  void Hover(const std::optional<TLinkRef>& link);
  QList<QTextLayout::FormatRange> ExtraFormats(long long serial) const;
  void CopySelection();
  void ForgetDroppedLines();

  std::deque<TShownLine> lines_;
  long long first_serial_ = 0;  // of lines_.front()
  ImageProvider images_;
  QVariantAnimation* scroll_;
  bool smooth_ = false;
  int acceleration_ = 0, deceleration_ = 0;
  int scroll_from_ = 0, scroll_to_ = 0;
  TSmoothScroll path_{0, 0, 0};
  qreal laid_out_width_ = -1;
  std::optional<TPlace> anchor_;  // selection: from anchor_ to head_
  TPlace head_;
  bool selecting_ = false;
  std::optional<TLinkRef> hovered_, pressed_;
};

}  // namespace zul
