#include "desktop/main_window.h"

#include "desktop/options_dialog.h"
#include "desktop/zul_controller.h"

namespace zul {

// The tag goes back to the first page however the dialog closes; the settings are written
// only after it has closed with OK.
void TZul::Button2Click() {
  if (OptionsDialog) {
    OptionsDialog->raise();
    OptionsDialog->activateWindow();
    return;
  }
  TOptions dialog(controller_, this);
  dialog.ShowPage(Button2Tag);
  OptionsDialog = &dialog;
  const bool accepted = dialog.exec() == QDialog::Accepted;
  OptionsDialog = nullptr;
  Button2Tag = 0;
  if (accepted && !ended_)
    controller_.ApplyOptions(dialog.Choice(), [&dialog] { dialog.SaveTasks(); });
}

}  // namespace zul
