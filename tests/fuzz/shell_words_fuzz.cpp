// libFuzzer target for the splitter of task parameters, which users type and the settings store
// keeps. Seeds in tests/fuzz/corpus/shell_words; the README shows a run.
#include "platform/shell_words.h"
#include "tests/fuzz/fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using zul::fuzz::Check;

// A word in single quotes, each single quote in it written as '\''.
std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto words = zul::SplitShellWords(text);
  if (!words) return 0;
  std::size_t bytes = 0;
  for (const std::string& word : *words) bytes += word.size();
  Check(bytes <= size);
  // Quoting every word and splitting again gives the same words back.
  std::string line;
  for (const std::string& word : *words) line += Quoted(word) + " ";
  const auto again = zul::SplitShellWords(line);
  Check(again && *again == *words);
  return 0;
}
