#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace zul {

// A message-driven timer in the manner of the program's components: an interval, an on/off
// switch and an integer Tag that callers use as a small flag. Setting the interval of a running
// timer restarts it; switching on a running timer changes nothing; an interval of zero or less
// never fires. OnTimer runs on the thread of the event loop. Not copyable; owned by the object
// whose timer it is.
class TTimer : public QObject {
  Q_OBJECT
 public:
  explicit TTimer(int intervalMs = 1000, bool enabled = false, QObject* parent = nullptr);

  int Interval() const { return interval_; }
  void SetInterval(int intervalMs);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  int Tag = 0;
  std::function<void()> OnTimer;

 private:
  void Restart();
  void Fire();

  QTimer timer_;
  int interval_;
  bool enabled_ = false;
};

}  // namespace zul
