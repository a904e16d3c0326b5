/*
 * Filters the events of one line edit so that typing leaves only digits, and moves the bound
 * spinner when the focus leaves with an unusable or too large number. Key presses are judged
 * before the edit sees them; pasted text is judged only at focus loss.
 */
#include "desktop/number_box.h"

#include "desktop/up_down.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace zul {
namespace {

bool AllDigits(const QString& text) {
  return std::all_of(text.begin(), text.end(),
                     [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// A key that would type something other than a digit; Backspace counts as typed.
bool TypesNonDigit(const QKeyEvent& key) {
  // Tested first because Backspace carries an unprintable character that the later test would let
  // through; Ctrl+Backspace is dropped too.
  if (key.key() == Qt::Key_Backspace) return true;
  if (key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
  const QString text = key.text();
  if (text.isEmpty() || !text.front().isPrint()) return false;
  return !AllDigits(text);
}

}  // namespace

TNumberBox::TNumberBox(QLineEdit* box, TUpDown* spinner, int fallback, QObject* parent)
    : QObject(parent), box_(box), spinner_(spinner), fallback_(fallback) {
  box_->installEventFilter(this);
}

void TNumberBox::FocusLost() {
  const QString text = box_->text();
  // An unusable text is cleared first, so one test below covers it and a box that was already
  // empty.
  if (text.isEmpty() || text == QLatin1String("0") || !AllDigits(text)) box_->clear();
  if (box_->text().isEmpty()) {
    spinner_->SetPosition(fallback_);
  } else if (text.toLongLong() > spinner_->Maximum()) {
    spinner_->SetPosition(spinner_->Maximum());
  }
}

bool TNumberBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched != box_) return false;
  if (event->type() == QEvent::FocusOut) {
    FocusLost();
  } else if (event->type() == QEvent::KeyPress) {
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (key.key() == Qt::Key_Up || key.key() == Qt::Key_Down) {
      spinner_->Step(key.key() == Qt::Key_Up ? 1 : -1);
      return true;
    }
    return TypesNonDigit(key);
  }
  // A focus loss ends here, so the edit still does its own handling.
  return false;
}

}  // namespace zul
