#pragma once

#include <string>
#include <vector>

namespace zul {

// The desktop's shell folders and links: freedesktop folders and desktop entry files.

// "Startup" is XdgConfigHome()/autostart, "Programs" XdgDataHome()/applications; any other
// name gives the empty text.
std::string ShellFolderPath(const std::string& name);

struct TDesktopEntry {
  std::string Target;                  // the program
  std::vector<std::string> Arguments;  // its arguments, one word each
  std::string Name;                    // the entry's name
  std::string Comment;                 // may be empty
  std::string Icon;                    // may be empty
};

// Writes the entry to path, replacing a file of that name, creating the folder when missing.
// 0 on success, a negative errno value on failure.
int WriteDesktopEntry(const std::string& path, const TDesktopEntry& entry);

// One word of an Exec= line, quoted and escaped as desktop entries require.
std::string DesktopExecQuote(const std::string& word);

// Deletes the files of the folder, then the folder when it is empty; subfolders and their
// contents stay. Failures are ignored.
void DeleteFilesThenFolder(const std::string& path);

}  // namespace zul
