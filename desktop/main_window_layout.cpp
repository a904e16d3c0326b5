#include "desktop/main_window.h"

#include "desktop/splitter_bar.h"
#include "engine/zul_globals.h"
#include "ui_main_window.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace zul {
namespace {

// The design's client area, and what of it the list and the log panel take once the bar is
// docked above the panel.
constexpr int kDesignClientWidth = 377;
constexpr int kDesignListHeight = 194;
constexpr int kDesignLogHeight = 129;
constexpr int kVisibleRows = 3;
constexpr int kBarAroundButton = 6;  // the bar is this much higher than Button2

}  // namespace

// Sizes are final only once the style has polished every control. A hidden window's layouts
// never hear that a font or a text changed, a shown one's only after the next round of events,
// so before measuring, every control and layout drops what it measured.
void TZul::RefreshLayouts() {
  ensurePolished();
  for (QWidget* control : findChildren<QWidget*>()) control->updateGeometry();
  for (QLayout* layout : findChildren<QLayout*>()) layout->invalidate();
}

int TZul::NeededWidth() {
  RefreshLayouts();
  return minimumSizeHint().width();
}

// The design width, or more where our fonts need it; never narrower than that afterwards.
void TZul::FitWidthToFonts() {
  const int width = std::max(kDesignClientWidth, NeededWidth());
  resize(width, height());
  setMinimumWidth(width);
}

// The bar stops three rows below the list's top, and 50 pixels above the bottom; the window
// cannot be made lower than that. The splitter keeps both: its upper panel never gets less than
// the top limit, the log panel never less than the bottom one.
void TZul::LimitSplitter() {
  QTreeView* list = ui_->ListView1;
  const int rows = kVisibleRows * RowHeight() + 2 * list->frameWidth();
  list->setMinimumHeight(rows);
  RefreshLayouts();
  top_limit_ = ui_->ListPanel->minimumSizeHint().height();
  ui_->ListPanel->setMinimumHeight(top_limit_);
  ui_->Panel3->setMinimumHeight(kBottomLimit);
  // The log view's own minimum would otherwise hold the panel above its limit.
  ui_->Console->setMinimumHeight(1);
  const int barHeight = bar_->Button2->minimumHeight() + kBarAroundButton;
  ui_->Splitter->setHandleWidth(barHeight);
  setMinimumHeight(top_limit_ + barHeight + kBottomLimit);
}

// The log panel keeps its stored height at the bottom, the bar sits right above it, and the
// list takes the rest; a resize goes to the list until the bar reaches its top limit, and then
// to the log panel.
void TZul::DockPanels() {
  const int barHeight = ui_->Splitter->handleWidth();
  const int listTop = top_limit_ - ui_->ListView1->minimumHeight();
  const int logHeight = std::max(kBottomLimit, ZulGlobals->ZulSplitter(kDesignLogHeight));
  const int clientHeight =
      std::max(minimumHeight(), listTop + kDesignListHeight + barHeight + kDesignLogHeight);
  resize(width(), clientHeight);
  ui_->Splitter->setStretchFactor(0, 1);
  ui_->Splitter->setStretchFactor(1, 0);
  ui_->Splitter->setSizes({clientHeight - barHeight - logHeight, logHeight});
}

void TZul::CentreOnScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect placed(QPoint(), size());
  placed.moveCenter(screen->availableGeometry().center());
  move(placed.topLeft());
}

// A label of the account line or the bar: its text may be wider than the window was made for,
// and a text is never clipped, so the window widens then.
void TZul::SetLabelText(QLabel* label, const QString& text) {
  label->setText(text);
  const int needed = NeededWidth();
  if (needed <= minimumWidth()) return;
  setMinimumWidth(needed);
  if (width() < needed) resize(needed, height());
}

}  // namespace zul
