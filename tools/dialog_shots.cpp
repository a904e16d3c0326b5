// zul-dialog-shots: shows one dialog of the desktop program and saves a picture of it, for the
// screenshots in docs/. It needs a real display (xcb, e.g. under xvfb-run).
//
//   zul-dialog-shots account|password|splash|about|task|options0…options3|proxy FILE.png
//
// optionsN is the Options dialog on page N, proxy its inner proxy page; the store holds two
// tasks, a schedule with refused hours and a proxy, so that every page shows something.
//
// Every path of the program is moved into a temporary folder first, so no setting of the user
// is read or written. Exit status 0 when the picture was saved, 2 on bad usage, 1 otherwise.
#include "desktop/about_box.h"
#include "desktop/options_dialog.h"
#include "desktop/password_dialog.h"
#include "desktop/splash_screen.h"
#include "desktop/task_editor.h"
#include "desktop/user_dialog.h"
#include "desktop/zul_controller.h"
#include "engine/zul_globals.h"
#include "tools/sandboxed_store.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kUsage = 2;
// Long enough for the window to be mapped and painted, well short of the splash's 5 seconds.
constexpr int kSettleMs = 700;

void StoreOptionsExamples() {
  zul::TRegistry& store = zul::Globals->Registry;
  const std::string tasks = zul::Globals->SettingsKey + "\\Tasks\\";
  const char* examples[][3] = {{"Notify", "notify-send \"New address %IP\"", "開啟"},
                               {"Sound", "/usr/share/sounds/alsa/Front_Center.wav", "播放"}};
  for (int n = 0; n < 2; ++n) {
    store.OpenKey(tasks + std::to_string(n), true);
    store.WriteString("Name", examples[n][0]);
    store.WriteString("Command", examples[n][1]);
    store.WriteString("RunHow", examples[n][2]);
    store.WriteBool("Checked", n == 0);
    store.WriteBool("RunAsService", false);
  }
  zul::Globals->RestoreSettingsKey();
  zul::TScheduleList schedule;
  schedule.fill(1);
  for (int day = 1; day <= 5; ++day) {
    for (int hour = 1; hour <= 6; ++hour) schedule[zul::ScheduleCellIndex(day, hour)] = 0;
  }
  zul::ZulGlobals->WriteScheduleList(schedule);
  zul::ZulGlobals->SetUseScheduleList(true);
  zul::Globals->SetUseProxy(true);
  zul::Globals->SetProxyAddress("proxy.example.net");
  zul::Globals->SetProxyPort("3128");
}

// page: "options0" … "options3", or "proxy" for the inner proxy page of the connection page.
std::unique_ptr<QDialog> MakeOptions(const std::string& name, zul::TZulController& controller) {
  StoreOptionsExamples();
  auto dialog = std::make_unique<zul::TOptions>(controller);
  const bool proxy = name == "proxy";
  dialog->ShowPage(proxy ? 1 : name.back() - '0');
  if (proxy) dialog->findChild<QTabWidget*>("PageControl2")->setCurrentIndex(1);
  return dialog;
}

bool IsOptionsPage(const std::string& name) {
  return name == "proxy" ||
         (name.size() == 8 && name.starts_with("options") && name[7] >= '0' && name[7] <= '3');
}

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
  if (name == "task") {
    auto editor = std::make_unique<zul::TTaskEditor>(nullptr);
    editor->SetTask("Notify", "notify-send \"New address %IP\"", "開啟", false);
    return editor;
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(
        stderr,
        "usage: zul-dialog-shots account|password|splash|about|task|options0…options3|proxy "
        "FILE.png\n");
    return kUsage;
  }
  zul::TSandboxedStore store;
  QApplication application(argc, argv);
  std::string error;
  if (!store.Open(error)) {
    std::fprintf(stderr, "zul-dialog-shots: %s\n", error.c_str());
    return 1;
  }

  zul::TZulGlobals engine(zul::TZulGlobals::Mode::Desktop);
  zul::ZulGlobals = &engine;
  zul::TZulController controller;
  const std::string name = argv[1];
  std::unique_ptr<QDialog> dialog =
      IsOptionsPage(name) ? MakeOptions(name, controller) : MakeDialog(name);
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
  dialog.reset();
  zul::ZulGlobals = nullptr;
  return status;
}
