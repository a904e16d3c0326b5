#include "engine/zul_globals.h"

#include "foundation/globals.h"
#include "platform/launcher.h"
#include "platform/shell_words.h"

#include <algorithm>
#include <cctype>

namespace zul {
namespace {

constexpr const char* kAddressPlaceholder = "%IP";

// The address goes into a command only when it is made of digits and full stops, so no reply of
// the server can add words to a command line.
std::string SafeAddress(const std::string& address) {
  const bool plain = std::all_of(address.begin(), address.end(),
                                 [](unsigned char c) { return std::isdigit(c) || c == '.'; });
  return plain ? address : std::string();
}

std::string ReplacePlaceholder(const std::string& command, const std::string& address) {
  const std::size_t n = std::char_traits<char>::length(kAddressPlaceholder);
  std::string result;
  std::size_t i = 0;
  while (i < command.size()) {
    const bool match =
        i + n <= command.size() &&
        std::equal(command.begin() + i, command.begin() + i + n, kAddressPlaceholder,
                   [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
    if (match) {
      result += address;
      i += n;
    } else {
      result += command[i++];
    }
  }
  return result;
}

// A program in quotes: up to the matching closing quote, two quotes in a row standing for one;
// the parameters follow one character after the closing quote.
std::pair<std::string, std::string> SplitQuoted(const std::string& text) {
  const char quote = text[0];
  std::string program;
  std::size_t i = 1;
  while (i < text.size()) {
    if (text[i] != quote) {
      program += text[i++];
    } else if (i + 1 < text.size() && text[i + 1] == quote) {
      program += quote;
      i += 2;
    } else {
      break;
    }
  }
  if (i >= text.size()) return {program, std::string()};  // no closing quote
  const std::size_t parameters = i + 2;
  return {program, parameters < text.size() ? text.substr(parameters) : std::string()};
}

// The program and the parameter text, placeholders still in place. Splitting before the address
// goes in changes nothing, as a safe address holds neither blanks nor quotes, and lets an empty
// address stay an empty word.
std::pair<std::string, std::string> SplitProgram(const std::string& text) {
  if (text.empty()) return {};
  if (text[0] == '"' || text[0] == '\'') return SplitQuoted(text);
  const auto blank = text.find(' ');
  if (blank == std::string::npos) return {text, std::string()};
  return {text.substr(0, blank), text.substr(blank + 1)};
}

}  // namespace

TTaskStart TZulGlobals::SplitTaskCommand(const std::string& command) {
  const std::string address = SafeAddress(CurrentAddress);
  const auto [program, parameters] = SplitProgram(command);
  // Parameters a shell would refuse start nothing rather than something the user did not mean.
  std::optional<std::vector<std::string>> words = SplitShellWords(parameters);
  if (!words) return {};
  TTaskStart start{ReplacePlaceholder(program, address), std::move(*words)};
  for (std::string& word : start.Arguments) word = ReplacePlaceholder(word, address);
  return start;
}

void TZulGlobals::RunTask(const std::string& command, const std::string& verb) {
  const TTaskStart start = SplitTaskCommand(command);
  if (start.Program.empty()) return;
  LaunchWithVerb(verb, start.Program, start.Arguments);
}

void TZulGlobals::RunCheckedTasks() {
  struct Task {
    std::string Command, Verb;
  };
  std::vector<Task> due;
  TRegistry& registry = Globals->Registry;
  const bool serviceMode = RunMode() == Mode::Service;
  for (int n = 0;; ++n) {
    if (!registry.OpenKey(Globals->SettingsKey + "\\Tasks\\" + std::to_string(n), false)) break;
    if (!registry.ReadBool("Checked")) continue;
    if (serviceMode && !registry.ReadBool("RunAsService")) continue;
    due.push_back({registry.ReadString("Command"), registry.ReadString("RunHow")});
  }
  Globals->RestoreSettingsKey();
  for (const Task& task : due) RunTask(task.Command, task.Verb);
}

}  // namespace zul
