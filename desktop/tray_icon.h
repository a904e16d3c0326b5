#pragma once

#include "platform/timer.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace zul {

// The program's icon in the notification area (RxTrayIcon1) with its menu PopupMenu2. A double
// click runs the default entry Show1. While the main window is hidden, FlashTray makes the icon
// alternate every 650 ms between a status image and the program's icon; the first tick that
// finds the window showing stops it. Where the desktop has no tray, the icon waits for one:
// Available() is false until then, and a tray that appears later gets the icon. GUI thread only.
class TTrayIcon : public QObject {
  Q_OBJECT
 public:
  static constexpr int kFlashIntervalMs = 650;

  // windowShowing tells whether the main window is on the screen.
  TTrayIcon(std::function<bool()> windowShowing, QObject* parent = nullptr);
  ~TTrayIcon() override;

  void SetHint(const QString& hint);
  QString Hint() const;
  // The tray area exists, so a hidden window can come back through the icon.
  static bool Available();
  // Test hook: what Available() answers from now on.
  static void SetAvailableForTest(bool available);

  void FlashTray(int image);
  void FlashTrayTimerTimer();
  TTimer& FlashTrayTimer() { return *flash_timer_; }  // Tag: the image to flash
  int FlashShown = -1;                                // the image the icon shows; -1: the program's
  QMenu* PopupMenu2 = nullptr;

 signals:
  void Show1Click();
  void Hide1Click();
  void About1Click();
  void Exit1Click();

 private:
  QAction* AddEntry(const char* name, const char* caption);
  void ShowProgramIcon();

  QSystemTrayIcon* icon_ = nullptr;
  std::unique_ptr<TTimer> flash_timer_;
  std::function<bool()> window_showing_;
};

}  // namespace zul
