/*
 * Builds the window's three context menus and connects the buttons, the link label and the log
 * view to their handlers. CreateMenus uses the form's controls, bar_ and its buttons, so these
 * must exist before it runs; after that the handlers run from signals. Commands on the list and
 * log links go on to the controller, web pages open through SiteUrl and OpenUrl, and the address
 * goes to the clipboard.
 */
#include "desktop/main_window.h"

#include "desktop/link_label.h"
#include "desktop/log_view.h"
#include "desktop/main_window_texts.h"
#include "desktop/site_url.h"
#include "desktop/splitter_bar.h"
#include "desktop/url_launcher.h"
#include "desktop/zul_controller.h"
#include "engine/zul_globals.h"
#include "ui_main_window.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace zul {
namespace {

// The captions and hints hold Chinese text as UTF-8 bytes; reading them as Latin-1 would garble
// them.
QString Text(const char* text) {
  return QString::fromUtf8(text);
}

// The menu opens where the pointer asked for it over widget; a scroll area gives the point in
// its viewport's coordinates.
void PopUpOver(QWidget* widget, QMenu* menu) {
  auto* area = qobject_cast<QAbstractScrollArea*>(widget);
  QWidget* frame = area ? area->viewport() : widget;
  // Qt emits this signal only while the widget's context menu policy is Qt::CustomContextMenu,
  // which is not set here. With the menu as context object, the connection ends when either the
  // widget or the menu is destroyed, so the lambda never meets a dead menu.
  QObject::connect(widget, &QWidget::customContextMenuRequested, menu,
                   [frame, menu](const QPoint& point) { menu->popup(frame->mapToGlobal(point)); });
}

}  // namespace

// The menu owns the returned entry. With a null hint no tool tip is set, and Qt then falls back to
// the caption.
QAction* TZul::AddEntry(QMenu* menu, const char* name, const char* caption, const char* hint) {
  QAction* entry = menu->addAction(Text(caption));
  entry->setObjectName(QString::fromLatin1(name));
  if (hint) entry->setToolTip(Text(hint));
  return entry;
}

void TZul::CreateMenus() {
  namespace t = main_window_texts;
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  // A QMenu shows no tool tips by default; without this the hints of the first two entries would
  // stay unseen.
  PopupMenu1->setToolTipsVisible(true);
  UpdateNow1 = AddEntry(PopupMenu1, "UpdateNow1", t::kUpdateNow, t::kUpdateNowHint);
  RefreshHostList1 =
      AddEntry(PopupMenu1, "RefreshHostList1", t::kRefreshHostList, t::kRefreshHostListHint);
  // Kept local, unlike its four neighbours, because PopupMenu1Popup never changes whether it is
  // enabled.
  QAction* manage = AddEntry(PopupMenu1, "ManageHostList1", t::kManageHostList, nullptr);
  PopupMenu1->addSeparator();
  CheckAllItems1 = AddEntry(PopupMenu1, "CheckAllItems1", t::kCheckAllItems, nullptr);
  UncheckAllItems1 = AddEntry(PopupMenu1, "UncheckAllItems1", t::kUncheckAllItems, nullptr);
  // aboutToShow comes before the menu is drawn, so each opening shows the controller's present
  // state.
  connect(PopupMenu1, &QMenu::aboutToShow, this, &TZul::PopupMenu1Popup);
  connect(UpdateNow1, &QAction::triggered, this, [this] { controller_.UpdateNow1Click(); });
  connect(RefreshHostList1, &QAction::triggered, this,
          [this] { controller_.RefreshHostList1Click(); });
  // Takes the same path as a log link with this name.
  connect(manage, &QAction::triggered, this, [this] { ConsoleLink(QStringLiteral("edithosts")); });
  connect(CheckAllItems1, &QAction::triggered, this, [this] { controller_.CheckAllItems1Click(); });
  connect(UncheckAllItems1, &QAction::triggered, this,
          [this] { controller_.UncheckAllItems1Click(); });
  PopUpOver(ui_->ListView1, PopupMenu1);

  PopupMenu3 = new QMenu(this);
  PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
  QAction* clear = AddEntry(PopupMenu3, "Clear1", t::kClear, nullptr);
  connect(clear, &QAction::triggered, ui_->Console, &TLogView::Clear);
  PopUpOver(ui_->Console, PopupMenu3);

  PopupMenu4 = new QMenu(this);
  PopupMenu4->setObjectName(QStringLiteral("PopupMenu4"));
  QAction* copy = AddEntry(PopupMenu4, "CopyIPtoclipboard1", t::kCopyAddress, nullptr);
  connect(copy, &QAction::triggered, this, &TZul::CopyIPtoclipboard1Click);
  PopUpOver(bar_->Label2, PopupMenu4);
  PopUpOver(bar_->Label3, PopupMenu4);

  connect(ui_->Button1, &QPushButton::clicked, this, &TZul::Button1Click);
  connect(bar_->Button2, &QPushButton::clicked, this, &TZul::Button2Click);
  connect(bar_->SpeedButton3, &QToolButton::clicked, this, &TZul::SpeedButton3Click);
  connect(ui_->Label6, &TLinkLabel::clicked, this, &TZul::Label6Click);
  // The hint's trailing blank separates it from the URL.
  ui_->Label6->setToolTip(Text(t::kReportHint) + QString::fromStdString(SiteUrl(t::kReportPath)));
  connect(ui_->Console, &TLogView::Link, this,
          [this](const QString& name, const QString&, const QString&) { ConsoleLink(name); });
  connect(ui_->Console, &TLogView::TextAdded, this, &TZul::ConsoleTextAdded);
}

// The entries that change the list or send wait while a request is under way.
void TZul::PopupMenu1Popup() {
  const TZulController::TListMenuState state = controller_.ListMenuState();
  CheckAllItems1->setEnabled(state.CheckAllItems);
  UncheckAllItems1->setEnabled(state.UncheckAllItems);
  RefreshHostList1->setEnabled(state.RefreshHostList);
  UpdateNow1->setEnabled(state.UpdateNow);
}

void TZul::ConsoleLink(const QString& name) {
  controller_.ConsoleLink(name.toStdString());
}

// The beep depends on the flag alone; the line count is ignored.
void TZul::ConsoleTextAdded(int, bool scrolledUp) {
  if (scrolledUp) QApplication::beep();
}

void TZul::Label6Click() {
  OpenUrl(SiteUrl(main_window_texts::kReportPath));
}

void TZul::SpeedButton3Click() {
  OpenUrl(SiteUrl(main_window_texts::kHelpPath));
}

// Reads the address at the click, not from the label's text. An empty address still replaces what
// the clipboard held.
void TZul::CopyIPtoclipboard1Click() {
  QGuiApplication::clipboard()->setText(QString::fromStdString(ZulGlobals->CurrentAddress));
}

}  // namespace zul
