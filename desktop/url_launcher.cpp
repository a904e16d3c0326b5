/*
 * Passes a URL to the installed opener if there is one, otherwise to the desktop's default handler
 * through QDesktopServices.
 */
#include "desktop/url_launcher.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include <utility>

namespace zul {
namespace {

UrlOpener& InstalledOpener() {
  static UrlOpener opener;
  return opener;
}

}  // namespace

void OpenUrl(const std::string& url) {
  if (InstalledOpener()) {
    InstalledOpener()(url);
    return;
  }
  // TolerantMode accepts small encoding mistakes, such as a bare space.
  QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::TolerantMode));
}

void SetUrlOpener(UrlOpener opener) {
  InstalledOpener() = std::move(opener);
}

}  // namespace zul
