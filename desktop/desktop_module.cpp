/*
 * Offers the desktop to the loading executable through one table of functions. The caller opens
 * the application object first, then shows message boxes or runs the main window, and closes the
 * application last. The object is held in one static pointer that the open and close functions
 * share.
 */
#include "desktop/desktop_module.h"

#include "desktop/main_window.h"
#include "desktop/message_box.h"
#include "desktop/zul_controller.h"
#include "foundation/constants.h"

#include <QApplication>

#include <memory>

namespace zul {
namespace {

std::unique_ptr<QApplication>& Application() {
  static std::unique_ptr<QApplication> application;
  return application;
}

void OpenApplication(int* argc, char** argv) {
  // QApplication keeps a reference to argc, so the caller's int must outlive the application.
  Application() = std::make_unique<QApplication>(*argc, argv);
}

void CloseApplication() {
  Application().reset();
}

int ShowMessageBox(ZulMessageBox kind, const char* caption, const char* text) {
  switch (kind) {
    case ZUL_BOX_QUESTION:
      return MessageBox::Show(nullptr, caption, text, MessageBox::Icon::Question,
                              QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) == QMessageBox::Yes;
    case ZUL_BOX_ERROR:
      MessageBox::Show(nullptr, caption, text, MessageBox::Icon::Error);
      break;
    case ZUL_BOX_WARNING:
      MessageBox::Show(nullptr, caption, text, MessageBox::Icon::Warning);
      break;
    case ZUL_BOX_INFORMATION:
      MessageBox::Show(nullptr, caption, text, MessageBox::Icon::Information);
      break;
  }
  return 0;
}

int RunMainWindow(const char* firstArgument) {
  TZulController controller(firstArgument);
  // Declared after the controller and so destroyed before it, since the window works on the
  // controller.
  TZul window(controller);
  // A retired version or a first start without an account ends during the creation.
  if (window.Ended()) return 0;
  window.ShowAtStart();
  return QCoreApplication::exec();
}

// The initialisers are positional, so their order must match the fields of ZulDesktopModule.
constexpr ZulDesktopModule kTable{
    sizeof(ZulDesktopModule), kVersionText,   OpenApplication,
    CloseApplication,         ShowMessageBox, RunMainWindow,
};

}  // namespace
}  // namespace zul

extern "C" __attribute__((visibility("default"))) const ZulDesktopModule* ZulDesktopModuleTable() {
  return &zul::kTable;
}
