/*
 * Builds the Options dialog, fills its controls from the stored settings, and hands their state
 * back as one value. The rules are connected before anything is filled in, so setting a tick from
 * the program also runs its rule, which enables and fills the controls that depend on it. Choice()
 * and SaveTasks() are separate reads for after the dialog closes. An application-wide event filter
 * sends wheel turns on the schedule page to the grid.
 */
#include "desktop/options_dialog.h"

#include "desktop/design_size.h"
#include "desktop/number_box.h"
#include "desktop/schedule_grid.h"
#include "desktop/task_list.h"
#include "desktop/up_down.h"
#include "desktop/zul_controller.h"
#include "engine/zul_globals.h"
#include "foundation/globals.h"
#include "platform/files.h"
#include "ui_options_dialog.h"

#include <QApplication>
#include <QWheelEvent>

namespace zul {
namespace {

// One step of TrackBar1, five minutes. It has to agree with kMinutesPerStep in options_rules.cpp,
// which turns the same position into the text of Label7.
constexpr int kIntervalStepMs = 300000;
constexpr int kNumberBoxMaximum = 32767;
constexpr int kDefaultLogSize = 100;

// A page control sizes itself for the pages it shows only; with this it makes room for the
// wrapped texts of every page.
void CountHiddenPagesIn(QTabWidget* pages) {
  for (int i = 0; i < pages->count(); ++i) {
    QWidget* page = pages->widget(i);
    QSizePolicy policy = page->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    page->setSizePolicy(policy);
  }
}

}  // namespace

TOptions::TOptions(TZulController& controller, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::Tool),
      ui_(std::make_unique<Ui::TOptions>()),
      controller_(controller) {
  ui_->setupUi(this);
  ui_->UpDown1->SetRange(1, kNumberBoxMaximum);
  ui_->UpDown1->SetPosition(kDefaultProxyPort);
  ui_->UpDown1->SetAssociate(ui_->Edit1);
  ui_->UpDown2->SetRange(1, kNumberBoxMaximum);
  ui_->UpDown2->SetPosition(kDefaultLogSize);
  ui_->UpDown2->SetAssociate(ui_->Edit7);
  // Neither object is kept in a member: each works through the event filter it installs, and the
  // dialog, as its parent, deletes it.
  new TNumberBox(ui_->Edit1, ui_->UpDown1, kDefaultProxyPort, this);
  new TNumberBox(ui_->Edit7, ui_->UpDown2, kDefaultLogSize, this);
  tasks_ = new TTaskList(ui_->ListView1, ui_->Button3, ui_->Button4, ui_->Button5, this);
  // Must come before the stored values are shown. A box ticked earlier would not run its rule, so
  // its dependent controls would be neither enabled nor filled.
  ConnectRules();
  CountHiddenPagesIn(ui_->PageControl1);
  CountHiddenPagesIn(ui_->PageControl2);
  FixAtDesignSize(this);

  tasks_->FitCommandColumn();
  // The division drops any remainder: 900000 ms gives position 3, shown as 15 minutes, and 1000000
  // ms gives 3 as well.
  ui_->TrackBar1->setValue(ZulGlobals->ExternalUpdateMs() / kIntervalStepMs);
  // Called directly because the slider emits valueChanged only when its value differs; a stored
  // value equal to the form's would leave the label without its text.
  TrackBar1Change();
  ui_->PageControl2->setCurrentIndex(0);
  ShowServiceChoice();
  ShowAdapterChoices();
  ui_->UpDown2->SetPosition(ZulGlobals->LogSizeLimit());
  ShowStoredTicks();
  ShowStoredTrayPassword();
  PrepareSchedulePage();
  ui_->CheckBox9->setChecked(ZulGlobals->AllowAutodial());
  tasks_->Load();
  // On the application rather than the dialog, because a wheel event goes first to the child under
  // the pointer and an application filter sees it before that child. Qt drops the filter when the
  // dialog is destroyed.
  qApp->installEventFilter(this);
}

// Defined here, where Ui::TOptions is a complete type, as the unique_ptr needs it to delete the
// form.
TOptions::~TOptions() = default;

void TOptions::ConnectRules() {
  connect(ui_->CheckBox2, &QCheckBox::toggled, this, &TOptions::CheckBox2Click);
  connect(ui_->CheckBox10, &QCheckBox::toggled, this, &TOptions::CheckBox10Click);
  connect(ui_->CheckBox5, &QCheckBox::toggled, this, &TOptions::CheckBox5Click);
  connect(ui_->CheckBox6, &QCheckBox::toggled, this, &TOptions::CheckBox6Click);
  connect(ui_->CheckBox7, &QCheckBox::toggled, this, &TOptions::CheckBox7Click);
  connect(ui_->CheckBox8, &QCheckBox::toggled, this, &TOptions::CheckBox8Click);
  connect(ui_->Edit2, &QLineEdit::textChanged, this, &TOptions::PasswordChange);
  connect(ui_->Edit3, &QLineEdit::textChanged, this, &TOptions::PasswordChange);
  connect(ui_->Edit4, &QLineEdit::textChanged, this, &TOptions::Edit4Change);
  connect(ui_->TrackBar1, &QSlider::valueChanged, this, &TOptions::TrackBar1Change);
}

// Only root manages the system's services; for anybody else the box stays off.
void TOptions::ShowServiceChoice() {
  const bool administrator = IsAdministrator();
  if (administrator) ui_->CheckBox1->setChecked(Globals->IsServiceRunning());
  ui_->CheckBox1->setEnabled(administrator);
  ui_->Label10->setEnabled(ui_->CheckBox1->isEnabled());
}

// Only the ability to change the ticks depends on the table. ShowStoredTicks() sets them either
// way and Choice() reads them without asking whether the boxes are enabled.
void TOptions::ShowAdapterChoices() {
  const bool table = ZulGlobals->HasAdapterTable();
  for (QWidget* control :
       {static_cast<QWidget*>(ui_->CheckBox10), static_cast<QWidget*>(ui_->Label18),
        static_cast<QWidget*>(ui_->CheckBox2), static_cast<QWidget*>(ui_->Label2)})
    control->setEnabled(table);
}

// The port, the proxy, start at login, the adapter choices, smooth scrolling and keep-alive.
void TOptions::ShowStoredTicks() {
  ui_->CheckBox4->setChecked(Globals->AltPort());
  ui_->CheckBox5->setChecked(Globals->UseProxy());
  ui_->CheckBox3->setChecked(FileExists(Globals->StartupLinkFile()));
  const std::vector<std::string> addresses = ZulGlobals->LocalAddresses(true);
  for (const std::string& entry : addresses) {
    ui_->ComboBox1->addItem(QString::fromStdString(entry));
    ui_->ComboBox2->addItem(QString::fromStdString(entry));
  }
  // Nothing is chosen until a tick or a stored adapter chooses.
  ui_->ComboBox1->setCurrentIndex(-1);
  // Qt selects the first entry when items are added to an empty combo box, hence the reset of both
  // lists.
  ui_->ComboBox2->setCurrentIndex(-1);
  const int adapter = ZulGlobals->Adapter();
  ui_->CheckBox2->setChecked(adapter != -1);
  // Has to follow the tick: ticking runs CheckBox2Click(), which selects entry 0. With a stored
  // adapter of 2 the index goes from -1 to 0 and then to 2; in the other order it would end at 0.
  // The same holds for CheckBox10 and ComboBox2.
  if (adapter != -1) ui_->ComboBox1->setCurrentIndex(adapter);
  const int conAdapter = ZulGlobals->ConAdapter();
  ui_->CheckBox10->setChecked(conAdapter != -1);
  if (conAdapter != -1) ui_->ComboBox2->setCurrentIndex(conAdapter);
  ui_->CheckBox11->setChecked(ZulGlobals->AllowSmoothScrolling());
  ui_->CheckBox12->setChecked(ZulGlobals->StayOnline());
}

void TOptions::ShowStoredTrayPassword() {
  // Ticking is enough: CheckBox7Click() reads the password again and puts it in both Edit2 and
  // Edit3, so the two match.
  if (!controller_.ReadTrayPassword().empty()) ui_->CheckBox7->setChecked(true);
}

void TOptions::PrepareSchedulePage() {
  ui_->StringGrid1->SetFocusTarget(ui_->GroupBox9);
  ui_->StringGrid1->SetMarks(ZulGlobals->ReadScheduleList());
  ui_->CheckBox8->setChecked(ZulGlobals->UseScheduleList());
}

void TOptions::ShowPage(int index) {
  ui_->PageControl1->setCurrentIndex(index);
}

// Reads the controls as they stand, disabled ones included, and stores nothing. Both numbers come
// from the spinners' positions, not from the text of their boxes.
TOptionsChoice TOptions::Choice() const {
  TOptionsChoice choice;
  choice.IntervalPosition = ui_->TrackBar1->value();
  choice.TrayPassword = TSecret(ui_->Edit3->text().toStdString());
  choice.AltPort = ui_->CheckBox4->isChecked();
  choice.UseProxy = ui_->CheckBox5->isChecked();
  choice.ProxyAddress = ui_->Edit4->text().toStdString();
  choice.ProxyPort = ui_->UpDown1->Position();
  choice.ProxyAuth = ui_->CheckBox6->isChecked();
  choice.ProxyUsername = ui_->Edit5->text().toStdString();
  choice.ProxyPassword = TSecret(ui_->Edit6->text().toStdString());
  choice.LogSizeLimit = ui_->UpDown2->Position();
  choice.AutoStart = ui_->CheckBox3->isChecked();
  choice.StayOnline = ui_->CheckBox12->isChecked();
  const TScheduleList marks = ui_->StringGrid1->Marks();
  for (std::size_t i = 0; i < marks.size(); ++i) choice.Schedule[i] = marks[i] ? 1 : 0;
  choice.UseScheduleList = ui_->CheckBox8->isChecked();
  choice.AllowSmoothScrolling = ui_->CheckBox11->isChecked();
  choice.AllowAutodial = ui_->CheckBox9->isChecked();
  choice.RunAsService = ui_->CheckBox1->isChecked();
  // The tick decides, not the list: unticking leaves the selection in ComboBox1, so its index
  // alone would still name an adapter.
  choice.Adapter = ui_->CheckBox2->isChecked() ? ui_->ComboBox1->currentIndex() : -1;
  choice.ConAdapter = ui_->CheckBox10->isChecked() ? ui_->ComboBox2->currentIndex() : -1;
  return choice;
}

void TOptions::SaveTasks() const {
  tasks_->Save();
}

bool TOptions::eventFilter(QObject* watched, QEvent* event) {
  // The filter sees the events of every object in the application. The widget test also guards the
  // cast below, since windows and other plain objects pass through here too.
  if (event->type() != QEvent::Wheel || !watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  // An open combo box list is a window of its own, so its wheel turns are left to it.
  if (widget->window() != this) return false;
  return WheelTurn(event);
}

// On the schedule page the dialog takes every turn; only the grid scrolls, and only while it
// is enabled and under the pointer, which the grid decides.
bool TOptions::WheelTurn(QEvent* event) {
  if (ui_->PageControl1->currentIndex() != kSchedulePage) return false;
  const auto& wheel = static_cast<const QWheelEvent&>(*event);
  const int delta = wheel.angleDelta().y();
  // A purely sideways turn has a delta of 0: it scrolls nothing but is still taken.
  if (delta != 0) ui_->StringGrid1->WheelTurn(wheel.globalPosition().toPoint(), delta);
  return true;
}

}  // namespace zul
