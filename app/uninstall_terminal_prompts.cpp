#include "app/uninstall_prompts.h"

#include "app/uninstall_texts.h"
#include "foundation/globals.h"
#include "platform/interaction.h"

#include <QString>

namespace zul {
namespace {

// The caption stands in the first line, as it stands in the title of a message box.
class TTerminalPrompts : public TUninstallPrompts {
 public:
  void Warn(const std::string& caption, const std::string& text) override {
    WriteProgramError(caption + ": " + text);
  }

  bool Confirm(const std::string& caption, const std::string& text) override {
    WriteToTerminal(caption + "\n" + text + texts::kTerminalYesNo);
    std::string answer;
    const bool answered = ReadTerminalLine(answer);
    // At the end of the input the cursor still stands after the question.
    if (!answered) WriteToTerminal("\n");
    return answered && IsYesAnswer(answer);
  }

  void Inform(const std::string& /*caption*/, const std::string& text) override {
    WriteToTerminal(text + "\n");
  }
};

}  // namespace

bool IsYesAnswer(const std::string& answer) {
  const QString word = QString::fromStdString(answer).trimmed().toLower();
  return word == QLatin1String("y") || word == QLatin1String("yes");
}

std::unique_ptr<TUninstallPrompts> MakeTerminalPrompts() {
  return std::make_unique<TTerminalPrompts>();
}

}  // namespace zul
