#include "platform/shell_words.h"

namespace zul {
namespace {

bool IsSeparator(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

// The characters that a backslash inside double quotes stands for; before any other it is kept.
bool IsEscapableInDoubleQuotes(char c) {
  return c == '$' || c == '`' || c == '"' || c == '\\' || c == '\n';
}

// Appends a quoted part that opens at text[i] and moves i to its closing quote; false when it
// is never closed.
bool ReadSingleQuoted(const std::string& text, std::size_t& i, std::string& word) {
  const std::size_t close = text.find('\'', i + 1);
  if (close == std::string::npos) return false;
  word.append(text, i + 1, close - i - 1);
  i = close;
  return true;
}

bool ReadDoubleQuoted(const std::string& text, std::size_t& i, std::string& word) {
  for (std::size_t j = i + 1; j < text.size(); ++j) {
    const char c = text[j];
    if (c == '"') {
      i = j;
      return true;
    }
    if (c == '\\' && j + 1 < text.size() && IsEscapableInDoubleQuotes(text[j + 1])) {
      if (text[++j] != '\n') word += text[j];
    } else {
      word += c;
    }
  }
  return false;
}

}  // namespace

std::optional<std::vector<std::string>> SplitShellWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;  // also true for a word that so far is an empty quoted text
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool hasNext = i + 1 < text.size();
    if (c == '\\' && hasNext && text[i + 1] == '\n') {
      ++i;  // a continued line: neither character is part of any word
    } else if (IsSeparator(c)) {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      inWord = true;
      if (c == '\\') {
        // A backslash at the very end has nothing to keep and stays itself.
        word += hasNext ? text[++i] : c;
      } else if (c == '\'') {
        if (!ReadSingleQuoted(text, i, word)) return std::nullopt;
      } else if (c == '"') {
        if (!ReadDoubleQuoted(text, i, word)) return std::nullopt;
      } else {
        word += c;
      }
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

std::string ShellQuote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace zul
