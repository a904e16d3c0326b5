#include "app/uninstall_prompts.h"

#include "desktop/message_box.h"

namespace zul {
namespace {

// The only widgets of the uninstaller.
class TMessageBoxPrompts : public TUninstallPrompts {
 public:
  void Warn(const std::string& caption, const std::string& text) override {
    MessageBox::Show(nullptr, caption, text, MessageBox::Icon::Warning);
  }

  bool Confirm(const std::string& caption, const std::string& text) override {
    return MessageBox::Show(nullptr, caption, text, MessageBox::Icon::Question,
                            QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::No) == QMessageBox::Yes;
  }

  void Inform(const std::string& caption, const std::string& text) override {
    MessageBox::Show(nullptr, caption, text, MessageBox::Icon::Information);
  }
};

}  // namespace

std::unique_ptr<TUninstallPrompts> MakeMessageBoxPrompts() {
  return std::make_unique<TMessageBoxPrompts>();
}

}  // namespace zul
