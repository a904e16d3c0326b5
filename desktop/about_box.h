#pragma once

#include <QDialog>

#include <memory>

class QPixmap;

namespace Ui {
class TAbout;
}

namespace zul {

// The about box: logo, name and version, credits, thank-you text and the notice line, with links
// to the credited person's mail, the maker's site and the service's site. Its width follows the
// notice line and its height the thank-you text. Shown modally by its caller and freed at once.
class TAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TAbout(QWidget* parent = nullptr);
  ~TAbout() override;

  // Replaces the drawn globe mark, e.g. with the program's icon.
  void SetLogo(const QPixmap& logo);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LinkClick(int tag);
  void ArrangeBox();

  std::unique_ptr<Ui::TAbout> ui_;
};

}  // namespace zul
