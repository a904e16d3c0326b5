#include "desktop/task_editor.h"

#include "desktop/design_size.h"
#include "desktop/message_box.h"
#include "desktop/task_texts.h"
#include "engine/zul_globals.h"
#include "foundation/globals.h"
#include "ui_task_editor.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>

#include <algorithm>

namespace zul {
namespace {

// The least width the command box keeps however long a typed verb gets.
constexpr int kMinimumCommandWidth = 40;

}  // namespace

std::string QuotedCommandPath(const std::string& path) {
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

TTaskEditor::TTaskEditor(QWidget* owner)
    : QDialog(owner), ui_(std::make_unique<Ui::TTaskEditor>()) {
  ui_->setupUi(this);
  connect(ui_->ComboBox1, &QComboBox::currentTextChanged, this, [this] { VerbChange(); });
  connect(ui_->Button3, &QPushButton::clicked, this, &TTaskEditor::BrowseClick);
  connect(ui_->Button4, &QPushButton::clicked, this, &TTaskEditor::TestClick);
  // clicked comes from the user only, never from setChecked, so filling the box asks nothing.
  connect(ui_->CheckBox1, &QCheckBox::clicked, this, &TTaskEditor::RunAsServiceClick);
  ui_->CheckBox1->setEnabled(IsAdministrator());
  FixAtDesignSize(this);
  ui_->ComboBox1->setCurrentIndex(0);
  VerbChange();
}

TTaskEditor::~TTaskEditor() = default;

void TTaskEditor::SetTask(const std::string& name, const std::string& command,
                          const std::string& verb, bool runAsService) {
  SetName(name);
  ui_->Edit2->setText(QString::fromStdString(command));
  ui_->ComboBox1->setCurrentText(QString::fromStdString(verb));
  ui_->CheckBox1->setChecked(runAsService);
}

void TTaskEditor::SetName(const std::string& name) {
  ui_->Edit1->setText(QString::fromStdString(name));
}

std::string TTaskEditor::TaskName() const {
  return ui_->Edit1->text().toStdString();
}

std::string TTaskEditor::Command() const {
  return ui_->Edit2->text().toStdString();
}

std::string TTaskEditor::Verb() const {
  return ui_->ComboBox1->currentText().toStdString();
}

bool TTaskEditor::RunAsService() const {
  return ui_->CheckBox1->isChecked();
}

void TTaskEditor::keyPressEvent(QKeyEvent* event) {
  // Esc would reject the dialog; no button is a default one, so Enter closes nothing either.
  if (event->key() == Qt::Key_Escape) return event->accept();
  QDialog::keyPressEvent(event);
}

// The label shows the verb, and the command box fills the room between the label and the Browse
// button, 5 pixels from each: the row's spacing. Only a verb too long to leave the box its least
// width is shortened in the label, with the whole verb as its hint.
void TTaskEditor::VerbChange() {
  QLabel* label = ui_->Label4;
  const QString text = ui_->ComboBox1->currentText() + QString::fromUtf8(texts::kVerbLabelSuffix);
  label->setText(text);
  const int wanted = label->sizeHint().width();
  int width = wanted;
  // The row has its final width only once the dialog is laid out; showEvent comes back here.
  if (isVisible()) {
    const int room = ui_->commandLine->geometry().width() - ui_->Button3->width() -
                     2 * ui_->commandLine->spacing() - kMinimumCommandWidth;
    width = std::clamp(room, 0, wanted);
  }
  if (width < wanted) {
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, width));
  }
  label->setToolTip(width < wanted ? text : QString());
  label->setFixedWidth(width);
  // Lays the row out now, so that the command box has its place as soon as the verb changed.
  ui_->GroupBox1->layout()->activate();
}

void TTaskEditor::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  VerbChange();
}

// The folder of the program the command names, when there is one, else the home folder.
QString TTaskEditor::StartFolder() const {
  const std::string program = ZulGlobals ? ZulGlobals->SplitTaskCommand(Command()).Program : "";
  const QFileInfo file(QString::fromStdString(program));
  if (!program.empty() && file.isAbsolute() && file.dir().exists()) return file.absolutePath();
  return QDir::homePath();
}

void TTaskEditor::BrowseClick() {
  QFileDialog dialog(this);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDirectory(StartFolder());
  // Qt's own dialog: it honours the filter on the executable bit, and it adds nothing to the
  // desktop's list of recent documents.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilters(
      {QString::fromUtf8(texts::kProgramsFilter), QString::fromUtf8(texts::kAllFilesFilter)});
  const auto applyFilter = [&dialog](const QString& filter) {
    const QDir::Filters common = QDir::AllDirs | QDir::Files | QDir::NoDot;
    dialog.setFilter(filter == QString::fromUtf8(texts::kProgramsFilter) ? common | QDir::Executable
                                                                         : common);
  };
  connect(&dialog, &QFileDialog::filterSelected, &dialog, applyFilter);
  applyFilter(dialog.selectedNameFilter());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  ui_->Edit2->setText(
      QString::fromStdString(QuotedCommandPath(dialog.selectedFiles().first().toStdString())));
}

void TTaskEditor::TestClick() {
  if (ui_->Edit2->text().isEmpty()) {
    QApplication::beep();
    ui_->Edit2->setFocus(Qt::OtherFocusReason);
    return;
  }
  if (ZulGlobals) ZulGlobals->RunTask(Command(), Verb());
}

void TTaskEditor::RunAsServiceClick(bool checked) {
  if (!checked) return;
  const auto answer =
      MessageBox::Show(this, texts::kRunAsServiceCaption, texts::kRunAsServiceWarning,
                       MessageBox::Icon::Warning, QMessageBox::Yes | QMessageBox::No);
  if (answer != QMessageBox::Yes) ui_->CheckBox1->setChecked(false);
}

}  // namespace zul
