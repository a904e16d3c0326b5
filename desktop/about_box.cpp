/*
 * Fills the about box with the version, the logo and the links, and turns clicks into opened
 * addresses. The constructor sets the texts and the picture first and fixes the size last, because
 * the size is measured from them. Link labels report through LinkClick with their Tag, while a
 * click on the logo arrives through eventFilter.
 */
#include "desktop/about_box.h"

#include "desktop/dialog_texts.h"
#include "desktop/site_url.h"
#include "desktop/splash_picture.h"
#include "desktop/url_launcher.h"
#include "foundation/constants.h"
#include "ui_about_box.h"

#include <QMouseEvent>

namespace zul {
namespace {

constexpr int kCreditMailTag = 1;
constexpr int kMakerSiteTag = 2;
constexpr int kServiceSiteTag = 3;
constexpr int kLogoWidth = 56;
constexpr int kLogoHeight = 55;

}  // namespace

TAbout::TAbout(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TAbout>()) {
  ui_->setupUi(this);
  const QString version = QString::fromUtf8(kVersionText);
  setWindowTitle(windowTitle() + version);
  ui_->Label1->setText(ui_->Label1->text() + version);
  SetLogo(PaintLogoMark(QSize(kLogoWidth, kLogoHeight)));
  ui_->Image1->installEventFilter(this);
  for (TLinkLabel* link : {ui_->Label3, ui_->Label5, ui_->Label7}) {
    connect(link, &TLinkLabel::clicked, this, [this, link] { LinkClick(link->Tag); });
  }
  ui_->Label9->setText(QString::fromUtf8(texts::kAboutThankYou));
  ArrangeBox();
}

// Defined here because unique_ptr needs the complete Ui::TAbout to delete it, and the header only
// declares that type.
TAbout::~TAbout() = default;

void TAbout::SetLogo(const QPixmap& logo) {
  // Keeps the proportions within 56 by 55 pixels: a 128 by 128 icon becomes 55 by 55.
  ui_->Image1->setPixmap(
      logo.scaled(kLogoWidth, kLogoHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TAbout::LinkClick(int tag) {
  switch (tag) {
    case kCreditMailTag:
      OpenUrl(texts::kAboutCreditMail);
      break;
    case kMakerSiteTag:
      OpenUrl(texts::kMakerWebSite);
      break;
    case kServiceSiteTag:
      OpenUrl(SiteUrl("/"));
      break;
    default:
      break;
  }
}

void TAbout::ArrangeBox() {
  // The notice line is the widest row and sets the width (its right edge plus the form's
  // 5-pixel margin); the thank-you text wraps within it and sets the height.
  ensurePolished();
  const int width = layout()->totalMinimumSize().width();
  setFixedSize(width, layout()->totalHeightForWidth(width));
}

bool TAbout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->Image1 && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    OpenUrl(SiteUrl("/"));
    // True ends the handling of this release here; other events go on to QDialog.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace zul
