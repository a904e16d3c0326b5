#include "platform/shell.h"

#include "platform/files.h"
#include "platform/paths.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>

namespace zul {
namespace {

// The escapes of a desktop entry string value: a line break or a backslash cannot stand as is.
std::string EscapeValue(const std::string& value) {
  std::string escaped;
  for (char c : value) {
    switch (c) {
      case '\\':
        escaped += "\\\\";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      case '\t':
        escaped += "\\t";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string EntryText(const TDesktopEntry& entry) {
  std::string exec = DesktopExecQuote(entry.Target);
  for (const std::string& word : entry.Arguments) exec += " " + DesktopExecQuote(word);
  std::string text = "[Desktop Entry]\nType=Application\nName=" + EscapeValue(entry.Name) + "\n";
  if (!entry.Comment.empty()) text += "Comment=" + EscapeValue(entry.Comment) + "\n";
  text += "Exec=" + exec + "\n";
  if (!entry.Icon.empty()) text += "Icon=" + EscapeValue(entry.Icon) + "\n";
  return text + "Terminal=false\n";
}

}  // namespace

std::string ShellFolderPath(const std::string& name) {
  if (name == "Startup") return XdgConfigHome() + "/autostart";
  if (name == "Programs") return XdgDataHome() + "/applications";
  return std::string();
}

std::string DesktopExecQuote(const std::string& word) {
  // Quoting rule of Exec: inside double quotes, '"', '`', '$' and '\' take a backslash. The
  // general string escapes then apply to the whole value, so every backslash is doubled again.
  // A literal '%' is written "%%" so it is not read as a field code.
  std::string quoted = "\"";
  for (char c : word) {
    switch (c) {
      case '"':
      case '`':
      case '$':
        quoted += std::string("\\\\") + c;
        break;
      case '\\':
        quoted += "\\\\\\\\";
        break;
      case '%':
        quoted += "%%";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\t':
        quoted += "\\t";
        break;
      case '\r':
        quoted += "\\r";
        break;
      default:
        quoted += c;
    }
  }
  return quoted + "\"";
}

int WriteDesktopEntry(const std::string& path, const TDesktopEntry& entry) {
  if (!MakeDirectories(FolderOf(path))) return -errno;
  // Replaced as a whole, so a reader never sees half an entry.
  return ReplaceFile(path, EntryText(entry)) ? 0 : -errno;
}

void DeleteFilesThenFolder(const std::string& path) {
  if (DIR* dir = opendir(path.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      unlinkat(dirfd(dir), name.c_str(), 0);  // a subfolder refuses; that is wanted
    }
    closedir(dir);
  }
  rmdir(path.c_str());
}

}  // namespace zul
