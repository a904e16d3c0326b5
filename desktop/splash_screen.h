#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TSplashScreen;
}

namespace zul {

class TTimer;

// The start-up picture with the version. It closes by itself when CloseTimer fires, 5 seconds
// after it was created, or at once on a click on the picture. Its check box switches it off for
// good: closing with the box ticked writes DisplaySplash, whose mere presence keeps it away.
class TSplashScreen : public QDialog {
  Q_OBJECT
 public:
  explicit TSplashScreen(QWidget* parent = nullptr);
  ~TSplashScreen() override;

  std::unique_ptr<TTimer> CloseTimer;

  void done(int result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void PlaceControls();

  std::unique_ptr<Ui::TSplashScreen> ui_;
};

// Shows the splash screen modally, unless the value DisplaySplash exists.
void ShowSplashScreen(QWidget* parent);

}  // namespace zul
