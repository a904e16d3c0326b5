#pragma once

#include <string>

namespace zul {

// How a program without a window of its own can ask its user something on the terminal it was
// started from (the display's side is platform/display.h).

// Standard input and standard output are both a terminal, so a question can be asked and read.
bool TerminalAvailable();

// Writes the text to standard output and flushes it.
void WriteToTerminal(const std::string& text);

// Reads one line from standard input, without its line end; false at the end of the input.
bool ReadTerminalLine(std::string& line);

}  // namespace zul
