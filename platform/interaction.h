#pragma once

#include <string>

namespace zul {

// How a program without a window of its own can ask its user something: on the desktop's
// display, or on the terminal it was started from.

// A graphical display to show a message box on: DISPLAY or WAYLAND_DISPLAY is set and Qt is not
// told to draw offscreen (QT_QPA_PLATFORM "offscreen" or "minimal" show nothing to anybody).
bool DisplayAvailable();

// Standard input and standard output are both a terminal, so a question can be asked and read.
bool TerminalAvailable();

// Writes the text to standard output and flushes it.
void WriteToTerminal(const std::string& text);

// Reads one line from standard input, without its line end; false at the end of the input.
bool ReadTerminalLine(std::string& line);

}  // namespace zul
