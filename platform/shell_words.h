#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zul {

// Splits the parameters of a command into words as a POSIX shell splits them, and does nothing
// else: blanks, tabs and line feeds outside quotes separate words; single quotes keep everything
// up to the next single quote; double quotes keep everything, except that a backslash before
// "$", "`", a double quote, a backslash or a line feed keeps only that character; an unquoted
// backslash keeps the character after it, and a backslash before a line feed joins the lines.
// A quoted empty text is a word of its own. There is no expansion, globbing, comment or
// operator: "$HOME", "*", "~", "#", ";" and "|" are plain characters. A quote that is never
// closed gives no words at all (nullopt), as a shell refuses such a line rather than guess.
std::optional<std::vector<std::string>> SplitShellWords(const std::string& text);

// The word as a POSIX shell reads it back unchanged, whatever it holds (blanks, quotes, "$",
// "`", "*", line feeds): in single quotes, each single quote in it written as '\''.
std::string ShellQuote(const std::string& word);

}  // namespace zul
