#pragma once

#include <QStringList>
#include <QWidget>

namespace zul {

// The hint window that lists a group's members, one per line, in the application's hint colours.
// It asks the window system to pass input through to the list beneath it; where that is not
// done, its owner takes the pointer's moves over it as moves over the list.
class TMemberHint : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTextIndent = 5;

  explicit TMemberHint(QWidget* parent = nullptr);

  // Shows members with the hint's top at the pointer's screen position and its middle under it:
  // as wide as the widest name + 10, as high as one line of "_" per member + 3.
  void ShowMembers(const QStringList& members, const QPoint& pointer);
  const QStringList& Members() const { return members_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QStringList members_;
};

}  // namespace zul
