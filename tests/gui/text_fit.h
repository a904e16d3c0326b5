#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace zul::test {

// The object name of the first visible label or button under scope whose text does not fit:
// one that reaches outside form, a wrapped label lower than its text needs, or another text
// narrower or lower than one line of it. Empty when every text fits.
inline QString ClippedText(QWidget* form, QWidget* scope) {
  for (QWidget* control : scope->findChildren<QWidget*>()) {
    if (!control->isVisibleTo(form)) continue;
    if (!qobject_cast<QLabel*>(control) && !qobject_cast<QAbstractButton*>(control)) continue;
    const QRect inForm(control->mapTo(form, QPoint(0, 0)), control->size());
    bool fits = form->rect().contains(inForm);
    auto* label = qobject_cast<QLabel*>(control);
    if (label && label->wordWrap()) {
      fits = fits && label->height() >= label->heightForWidth(label->width());
    } else if (!label || label->pixmap().isNull()) {
      fits = fits && control->width() >= control->sizeHint().width() &&
             control->height() >= control->fontMetrics().height();
    }
    if (!fits) return control->objectName();
  }
  return QString();
}

}  // namespace zul::test
