#include "foundation/globals.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/service_manager.h"
#include "platform/shell.h"

#include <QProcess>
#include <QString>

namespace zul {
namespace {

constexpr const char* kServiceName = "ToviraZulService";
constexpr const char* kServiceArgument = "-service";
constexpr const char* kLinkExtension = ".desktop";
constexpr const char* kStartupLinkName = "Tovira Zul.desktop";
constexpr const char* kLinkDescription = "Tovira Zul";

// Quotes group words, so a program path with blanks stays one word if it is quoted; an empty line
// gives no words.
std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
  std::vector<std::string> words;
  for (const QString& word : QProcess::splitCommand(QString::fromStdString(commandLine)))
    words.push_back(word.toStdString());
  return words;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Without a slash, rfind returns npos and npos + 1 wraps to 0, so the whole text is the name.
// "/a/Tovira Zul.desktop" gives "Tovira Zul".
std::string BaseNameWithoutExtension(const std::string& path) {
  std::string name = path.substr(path.rfind('/') + 1);
  if (EndsWith(name, kLinkExtension)) name.resize(name.size() - std::string(kLinkExtension).size());
  return name;
}

}  // namespace

// --- service manager: only root may manage the system's units, as only administrators may
// open the service manager with full access.

bool TGlobals::IsServiceInstalled() {
  return IsAdministrator() && IsUnitInstalled(kServiceName);
}

bool TGlobals::InstallService(const std::string& commandLine) {
  if (!IsAdministrator()) return false;
  const std::vector<std::string> command =
      commandLine.empty() ? std::vector<std::string>{ExecutablePath(), kServiceArgument}
                          : SplitCommandLine(commandLine);
  return InstallUnit(kServiceName, command);
}

bool TGlobals::RemoveService() {
  return IsAdministrator() && RemoveUnit(kServiceName);
}

bool TGlobals::StartZulService() {
  return IsAdministrator() && StartUnit(kServiceName);
}

bool TGlobals::StopZulService() {
  return IsAdministrator() && StopUnit(kServiceName);
}

bool TGlobals::IsServiceRunning() {
  return IsAdministrator() && IsServiceActive();
}

// Asks without the administrator test, so an ordinary user gets an answer here where
// IsServiceRunning returns false.
bool TGlobals::IsServiceActive() {
  return IsUnitActive(kServiceName);
}

// --- shell folders and links

std::string TGlobals::GetShellFolder(const std::string& name) {
  return ShellFolderPath(name);
}

int TGlobals::CreateShortcut(const std::string& target, std::string shortcutFile, int /*iconIndex*/,
                             const std::string& iconFile, const std::string& arguments,
                             const std::string& description) {
  // The extension test is exact: "X.DESKTOP" still gets ".desktop".
  if (!EndsWith(shortcutFile, kLinkExtension)) shortcutFile += kLinkExtension;
  TDesktopEntry entry;
  entry.Target = target;
  entry.Arguments = SplitCommandLine(arguments);
  // The extension has been added by now, so the name taken from the file comes out the same
  // whether or not the caller gave it.
  entry.Name = description.empty() ? BaseNameWithoutExtension(shortcutFile) : description;
  entry.Comment = description;
  entry.Icon = iconFile;
  return WriteDesktopEntry(shortcutFile, entry);
}

// Empty when there is no Startup folder; callers must test for that before using the path.
std::string TGlobals::StartupLinkFile() {
  const std::string folder = GetShellFolder("Startup");
  return folder.empty() ? std::string() : folder + "/" + kStartupLinkName;
}

void TGlobals::SetAutoStart(bool on) {
  const std::string link = StartupLinkFile();
  if (link.empty()) return;
  if (on) {
    CreateShortcut(ExecutablePath(), link, 0, "", "", kLinkDescription);
  } else if (FileExists(link)) {
    RemoveFile(link);
  }
}

void TGlobals::DeleteDirectory(const std::string& path) {
  DeleteFilesThenFolder(path);
}

}  // namespace zul
