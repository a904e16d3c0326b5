/*
 * Shows the uninstaller's prompts through the desktop module's message_box, with a box kind for
 * each sort of prompt.
 */
#include "app/uninstall_prompts.h"

namespace zul {
namespace {

// The only widgets of the uninstaller, drawn by the desktop module.
class TMessageBoxPrompts : public TUninstallPrompts {
 public:
  // Only a reference is kept, so the module's table must outlive the prompts.
  explicit TMessageBoxPrompts(const ZulDesktopModule& desktop) : desktop_(desktop) {}

  void Warn(const std::string& caption, const std::string& text) override {
    desktop_.message_box(ZUL_BOX_WARNING, caption.c_str(), text.c_str());
  }

  bool Confirm(const std::string& caption, const std::string& text) override {
    // Any nonzero result counts as Yes; 0 declines the uninstall.
    return desktop_.message_box(ZUL_BOX_QUESTION, caption.c_str(), text.c_str()) != 0;
  }

  void Inform(const std::string& caption, const std::string& text) override {
    desktop_.message_box(ZUL_BOX_INFORMATION, caption.c_str(), text.c_str());
  }

 private:
  const ZulDesktopModule& desktop_;
};

}  // namespace

// The caller owns the returned prompts, but not the table behind them.
std::unique_ptr<TUninstallPrompts> MakeMessageBoxPrompts(const ZulDesktopModule& desktop) {
  return std::make_unique<TMessageBoxPrompts>(desktop);
}

}  // namespace zul
