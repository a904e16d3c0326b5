// zul-dialog-shots: shows one dialog of the desktop program and saves a picture of it, for the
// screenshots in docs/. It needs a real display (xcb, e.g. under xvfb-run).
//
//   zul-dialog-shots account|password|splash|about FILE.png
//
// Every path of the program is moved into a temporary folder first, so no setting of the user
// is read or written. Exit status 0 when the picture was saved, 2 on bad usage, 1 otherwise.
#include "desktop/about_box.h"
#include "desktop/password_dialog.h"
#include "desktop/splash_screen.h"
#include "desktop/user_dialog.h"
#include "tools/sandboxed_store.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kUsage = 2;
// Long enough for the window to be mapped and painted, well short of the splash's 5 seconds.
constexpr int kSettleMs = 700;

std::unique_ptr<QDialog> MakeDialog(const std::string& name) {
  if (name == "account") {
    auto dialog = std::make_unique<zul::TUser>();
    dialog->SetUsername("someone@example.com");
    dialog->SetPassword("secret");
    return dialog;
  }
  if (name == "password") return std::make_unique<zul::TPassword>();
  if (name == "splash") return std::make_unique<zul::TSplashScreen>();
  if (name == "about") return std::make_unique<zul::TAbout>();
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zul-dialog-shots account|password|splash|about FILE.png\n");
    return kUsage;
  }
  zul::TSandboxedStore store;
  QApplication application(argc, argv);
  std::string error;
  if (!store.Open(error)) {
    std::fprintf(stderr, "zul-dialog-shots: %s\n", error.c_str());
    return 1;
  }

  std::unique_ptr<QDialog> dialog = MakeDialog(argv[1]);
  if (!dialog) {
    std::fprintf(stderr, "zul-dialog-shots: no dialog named %s\n", argv[1]);
    return kUsage;
  }
  const QString file = QString::fromLocal8Bit(argv[2]);
  int status = 1;
  dialog->show();
  QTimer::singleShot(kSettleMs, [&] {
    const QPixmap shot = dialog->screen()->grabWindow(dialog->winId());
    if (!shot.isNull() && shot.save(file)) status = 0;
    application.quit();
  });
  application.exec();
  return status;
}
