/*
 * Supplies the main window's splitter with a handle that doubles as a panel of controls. QSplitter
 * asks createHandle() for a handle as each panel is inserted, and Bar() later looks up the one
 * between the first two panels. The bar's labels and buttons are its Qt children and are deleted
 * with it.
 */
#include "desktop/splitter_bar.h"

#include "desktop/main_window_texts.h"
#include "desktop/program_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace zul {
namespace {

constexpr int kSideMargin = 8;
constexpr int kButtonGap = 3;
const QSize kHelpButtonSize(23, 22);
const QSize kOptionsButtonSize(75, 25);

QLabel* AddressLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  // Plain text keeps Qt from reading markup into whatever the label is given.
  label->setTextFormat(Qt::PlainText);
  // A context menu request becomes the signal customContextMenuRequested, which the owner of the
  // bar can connect to.
  label->setContextMenuPolicy(Qt::CustomContextMenu);
  return label;
}

}  // namespace

TSplitterBar::TSplitterBar(Qt::Orientation orientation, QSplitter* parent)
    : QSplitterHandle(orientation, parent) {
  namespace t = main_window_texts;
  Label2 = AddressLabel("Label2", this);
  Label2->setText(QString::fromUtf8(t::kAddressCaption));
  Label3 = AddressLabel("Label3", this);

  SpeedButton3 = new QToolButton(this);
  SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
  SpeedButton3->setAutoRaise(true);
  SpeedButton3->setIcon(HelpButtonIcon());
  SpeedButton3->setToolTip(QString::fromUtf8(t::kHelpHint));
  SpeedButton3->setFixedSize(kHelpButtonSize);
  // A click on the help button leaves the keyboard focus where it was.
  SpeedButton3->setFocusPolicy(Qt::NoFocus);

  Button2 = new QPushButton(QString::fromUtf8(t::kOptionsCaption), this);
  Button2->setObjectName(QStringLiteral("Button2"));
  // Takes the larger value in each direction: a size hint of 90 x 23 gives a minimum of 90 x 25,
  // so a long caption is not cut off.
  Button2->setMinimumSize(kOptionsButtonSize.expandedTo(Button2->sizeHint()));
  // The bar's split cursor is for the bar, not for what it holds.
  for (QWidget* button : {static_cast<QWidget*>(SpeedButton3), static_cast<QWidget*>(Button2)})
    button->setCursor(Qt::ArrowCursor);

  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
  line->setSpacing(0);
  line->addWidget(Label2, 0, Qt::AlignVCenter);
  line->addWidget(Label3, 0, Qt::AlignVCenter);
  // The stretch takes up the spare width, which keeps the labels at the left edge and the buttons
  // at the right.
  line->addStretch(1);
  line->addWidget(SpeedButton3, 0, Qt::AlignVCenter);
  line->addSpacing(kButtonGap);
  line->addWidget(Button2, 0, Qt::AlignVCenter);
}

// A plain panel: no grip over the address line.
void TSplitterBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
}

TZulSplitter::TZulSplitter(QWidget* parent) : QSplitter(Qt::Vertical, parent) {
  // Dragging the bar stops at a panel's minimum size instead of folding the panel away.
  setChildrenCollapsible(false);
}

TSplitterBar* TZulSplitter::Bar() const {
  // handle(1) lies between panels 0 and 1. The cast gives null if that handle is of another type.
  return count() > 1 ? qobject_cast<TSplitterBar*>(handle(1)) : nullptr;
}

// Every panel gets a handle, the first one a hidden one; only the one between the two panels is
// the bar.
QSplitterHandle* TZulSplitter::createHandle() {
  // QSplitter calls this before it adds the new panel to its list, so count() is 0 for the first
  // panel and 1 for the second.
  if (count() == 0) return QSplitter::createHandle();
  return new TSplitterBar(orientation(), this);
}

}  // namespace zul
