#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace zul {

// How the uninstaller asks and tells its user: message boxes on a display, or the terminal.
class TUninstallPrompts {
 public:
  virtual ~TUninstallPrompts() = default;
  virtual void Warn(const std::string& caption, const std::string& text) = 0;
  // True only for an explicit Yes; No is the default answer.
  virtual bool Confirm(const std::string& caption, const std::string& text) = 0;
  virtual void Inform(const std::string& caption, const std::string& text) = 0;
};

// What is being removed and how the removal script is started.
struct TUninstallTarget {
  // The files belong to a package: they stay for the package manager, no removal script.
  bool Packaged = false;
  std::string Folder;  // the executable's folder, absolute, ending with '/'
  std::string File;    // the executable's name in it
  pid_t Process = 0;   // the uninstalling process, which the script outlives
  std::function<bool(const std::string& script)> StartScript;

  // This process: the running executable in its own folder (whatever ZUL_HOME, the folder of
  // the logs, says), and the detached /bin/sh start.
  static TUninstallTarget OfThisProcess();
};

enum class UninstallResult { Removed, Declined, NeedsAdministrator };

// The uninstall procedure on Globals, step by step: the administrator check against a running
// service, the confirmation, the service, the desktop copies (of every user's desktop when run
// as root), the autostart entry, the menu folder, the machine store's keys, the removal script,
// the closing message and the script's start. No step reports a failure; a desktop copy that
// never closes keeps it waiting.
UninstallResult Uninstall(TUninstallPrompts& prompts, const TUninstallTarget& target);

}  // namespace zul
