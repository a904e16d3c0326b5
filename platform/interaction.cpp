#include "platform/interaction.h"

#include <unistd.h>

#include <cstdio>

namespace zul {

bool TerminalAvailable() {
  return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
}

void WriteToTerminal(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

bool ReadTerminalLine(std::string& line) {
  line.clear();
  for (int c; (c = std::fgetc(stdin)) != EOF;) {
    if (c == '\n') return true;
    line += static_cast<char>(c);
  }
  // A last line without its line end still counts; nothing at all is the end of the input.
  return !line.empty();
}

}  // namespace zul
