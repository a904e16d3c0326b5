#include "desktop/design_size.h"

#include <QAbstractButton>
#include <QLayout>
#include <QWidget>

#include <algorithm>

namespace zul {

void FixAtDesignSize(QWidget* form) {
  form->ensurePolished();
  // A design minimum (75 x 25 for a button) would let the layout squeeze a wider caption.
  for (QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
    button->setMinimumSize(button->minimumSize().expandedTo(button->sizeHint()));
  }
  QLayout* layout = form->layout();
  const QSize minimum = layout->totalMinimumSize();
  const int width = std::max(form->width(), minimum.width());
  // Wrapped labels need more height the narrower the form is, so ask for this width's height.
  const int height =
      std::max(form->height(),
               layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : minimum.height());
  form->setFixedSize(width, height);
}

}  // namespace zul
