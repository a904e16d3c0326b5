#pragma once

#include <QApplication>
#include <QEvent>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace zul::test {

inline constexpr int kModalPollMs = 5;

// Runs step on the dialog of type T as soon as it is the open modal window and its exec() loop
// runs. Scheduled before the code under test blocks in exec(); it keeps looking until then. The
// loop level matters for splash windows, which Qt shows with a round of event processing of its
// own, before exec() has a loop that closing could end.
template <typename T>
void WhenShown(std::function<void(T*)> step) {
  QTimer::singleShot(kModalPollMs, [step] {
    auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    if (dialog && dialog->isVisible() && QThread::currentThread()->loopLevel() > 0) {
      step(dialog);
    } else {
      WhenShown<T>(step);
    }
  });
}

// Counts the windows of type T that are shown while it exists.
template <typename T>
class ShowCounter : public QObject {
 public:
  ShowCounter() { qApp->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && qobject_cast<T*>(watched)) ++count;
    return false;
  }
  int count = 0;
};

// The control of that object name; a test without it cannot go on.
template <typename T>
T* Child(QObject* form, const char* name) {
  T* child = form->findChild<T*>(name);
  if (!child) qFatal("no control %s", name);
  return child;
}

}  // namespace zul::test
