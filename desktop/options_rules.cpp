#include "desktop/options_dialog.h"

#include "desktop/options_texts.h"
#include "desktop/schedule_grid.h"
#include "desktop/up_down.h"
#include "desktop/zul_controller.h"
#include "foundation/globals.h"
#include "ui_options_dialog.h"

#include <initializer_list>

namespace zul {
namespace {

constexpr int kMinutesPerStep = 5;

void SetEnabled(std::initializer_list<QWidget*> controls, bool enabled) {
  for (QWidget* control : controls) control->setEnabled(enabled);
}

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

// A stored port that is not a number leaves the spinner where it is.
void ShowStoredPort(TUpDown* spinner) {
  bool number = false;
  const int port = Text(Globals->ProxyPort()).toInt(&number);
  if (number) spinner->SetPosition(port);
}

// Ticked, an adapter choice offers its list with the first entry selected; unticked, the
// selection stays for the next tick.
void AdapterClick(QCheckBox* box, QLabel* label, QComboBox* list) {
  const bool on = box->isChecked();
  SetEnabled({label, list}, on);
  if (on) list->setCurrentIndex(list->count() > 0 ? 0 : -1);
}

}  // namespace

void TOptions::CheckBox2Click() {
  AdapterClick(ui_->CheckBox2, ui_->Label17, ui_->ComboBox1);
}

void TOptions::CheckBox10Click() {
  AdapterClick(ui_->CheckBox10, ui_->Label1, ui_->ComboBox2);
}

// Ticking brings back the stored proxy, not what was typed before the box was cleared.
void TOptions::CheckBox5Click() {
  if (ui_->CheckBox5->isChecked()) {
    SetEnabled({ui_->Edit4, ui_->Edit1, ui_->Label12, ui_->UpDown1, ui_->Label4, ui_->CheckBox6},
               true);
    ui_->Edit4->setText(Text(Globals->ProxyAddress()));
    ShowStoredPort(ui_->UpDown1);
    ui_->CheckBox6->setChecked(Globals->ProxyAuth());
  } else {
    SetEnabled({ui_->Edit4, ui_->Label13, ui_->Edit1, ui_->Label12, ui_->UpDown1, ui_->Label4,
                ui_->CheckBox6},
               false);
    ui_->Edit4->clear();
    Edit4Change();
    ui_->Edit1->setText(QString::number(kDefaultProxyPort));
    ui_->CheckBox6->setChecked(false);
  }
}

void TOptions::CheckBox6Click() {
  const bool on = ui_->CheckBox6->isChecked();
  SetEnabled({ui_->Edit5, ui_->Edit6}, on);
  ui_->Edit5->setText(on ? Text(Globals->ProxyUsername()) : QString());
  ui_->Edit6->setText(on ? Text(Globals->ProxyPassword().Text()) : QString());
  SetEnabled({ui_->Label13, ui_->Label14}, on);
}

void TOptions::CheckBox7Click() {
  const bool on = ui_->CheckBox7->isChecked();
  SetEnabled({ui_->Edit2, ui_->Edit3}, on);
  const QString stored = on ? Text(controller_.ReadTrayPassword()) : QString();
  ui_->Edit2->setText(stored);
  ui_->Edit3->setText(stored);
  SetEnabled({ui_->Label5, ui_->Label11}, on);
}

void TOptions::CheckBox8Click() {
  ui_->StringGrid1->setEnabled(ui_->CheckBox8->isChecked());
  ui_->StringGrid1->update();
}

// This and Edit4Change set the one OK state: the rule that ran last decides it.
void TOptions::PasswordChange() {
  ui_->Button1->setEnabled(ui_->Edit2->text() == ui_->Edit3->text());
}

void TOptions::Edit4Change() {
  ui_->Button1->setEnabled(!ui_->Edit4->isEnabled() || !ui_->Edit4->text().isEmpty());
}

void TOptions::TrackBar1Change() {
  namespace t = options_texts;
  ui_->Label7->setText(QString::fromUtf8(t::kIntervalStart) +
                       QString::number(ui_->TrackBar1->value() * kMinutesPerStep) +
                       QString::fromUtf8(t::kIntervalEnd));
}

}  // namespace zul
