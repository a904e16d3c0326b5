#pragma once

#include <QSplitter>
#include <QSplitterHandle>

class QLabel;
class QPushButton;
class QToolButton;

namespace zul {

// The bar between the host list and the log panel (RxSplitter1): a splitter handle that carries
// the address line (Label2, Label3), the help button SpeedButton3 and the Options button Button2.
// Dragging it anywhere but on its buttons moves it.
class TSplitterBar : public QSplitterHandle {
  Q_OBJECT
 public:
  TSplitterBar(Qt::Orientation orientation, QSplitter* parent);

  QLabel* Label2;
  QLabel* Label3;
  QToolButton* SpeedButton3;
  QPushButton* Button2;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The vertical split of the main window: the list panel above the bar, the log panel below it.
// Its one bar is a TSplitterBar; the bar's own height is the splitter's handle width.
class TZulSplitter : public QSplitter {
  Q_OBJECT
 public:
  explicit TZulSplitter(QWidget* parent = nullptr);

  // Null until the second panel is in. The splitter names its handles after the panel below
  // them, so the window gives the bar its own name.
  TSplitterBar* Bar() const;

 protected:
  QSplitterHandle* createHandle() override;
};

}  // namespace zul
