#include "app/uninstall.h"

#include "app/removal_script.h"
#include "app/uninstall_texts.h"
#include "foundation/constants.h"
#include "foundation/globals.h"
#include "platform/event_wait.h"
#include "platform/files.h"
#include "platform/install_location.h"
#include "platform/launcher.h"
#include "platform/paths.h"
#include "platform/window_identity.h"

#include <QDir>

#include <unistd.h>

namespace zul {
namespace {

constexpr const char* kMenuFolder = "/Tovira";
constexpr const char* kUninstallEntryKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tovira Zul";
// How many wait steps a copy that took WM_ZUL_CLOSE gets to stop listening before it is asked
// again: asked at once, it would only leave the sender waiting for an answer that never comes.
constexpr int kCloseWaitSteps = 20;

void StopAndRemoveService() {
  if (Globals->IsServiceRunning()) Globals->StopZulService();
  if (Globals->IsServiceInstalled()) Globals->RemoveService();
}

// Root removes the program for every user, so it closes every user's copy, as the service
// reaches every desktop; anybody else closes the copy of their own desktop.
void CloseDesktopCopies() {
  const WindowSearch where =
      IsAdministrator() ? WindowSearch::AllDesktops : WindowSearch::OwnDesktop;
  auto found = [where] { return FindZulWindow(kMainWindowClass, kMainWindowCaption, where); };
  while (found()) {
    SendZulMessage(kMainWindowClass, kMainWindowCaption, WM_ZUL_CLOSE, 0, 0, nullptr, where);
    // The other copy closing is no event of this process: a step ends early only when an event
    // of its own finds the copy gone.
    for (int step = 0; step < kCloseWaitSteps && found(); ++step)
      WaitForEvents([&] { return !found(); });
  }
}

void RemoveMenuFolder() {
  const std::string programs = Globals->GetShellFolder("Programs");
  if (!programs.empty()) Globals->DeleteDirectory(programs + kMenuFolder);
}

// Opening without creating is the test for a key, and it never creates a store that is not
// there yet.
void DeleteMachineKey(TRegistry& machine, const std::string& key) {
  if (!machine.OpenKey(key, false)) return;
  machine.CloseKey();
  machine.DeleteKey(key);
}

void DeleteMachineKeys() {
  TRegistry machine;
  machine.SetRootKey(RootKey::HKEY_LOCAL_MACHINE);
  DeleteMachineKey(machine, kSettingsKey);
  DeleteMachineKey(machine, kUninstallEntryKey);
}

std::string AbsoluteFolder(const std::string& folder) {
  return QDir(QString::fromStdString(folder)).absolutePath().toStdString() + "/";
}

std::string FileName(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

}  // namespace

TUninstallTarget TUninstallTarget::OfThisProcess() {
  TUninstallTarget target;
  target.Packaged = RunsFromPackage();
  target.Folder = AbsoluteFolder(ExecutableDir());
  target.File = FileName(ExecutablePath());
  target.Process = getpid();
  target.StartScript = StartShellScriptDetached;
  return target;
}

UninstallResult Uninstall(TUninstallPrompts& prompts, const TUninstallTarget& target) {
  if (Globals->IsServiceActive() && !IsAdministrator()) {
    prompts.Warn(texts::kUninstallCaption, texts::kUninstallNeedsAdministrator);
    return UninstallResult::NeedsAdministrator;
  }
  if (!prompts.Confirm(texts::kUninstallCaption, texts::kUninstallQuestion))
    return UninstallResult::Declined;

  StopAndRemoveService();
  CloseDesktopCopies();
  Globals->SetAutoStart(false);
  RemoveMenuFolder();
  DeleteMachineKeys();
  const std::string script = target.Folder + kRemovalScriptName;
  if (!target.Packaged)
    ReplaceFile(script, RemovalScript(target.Folder, target.File, target.Process), 0700);

  std::string complete = texts::kUninstallComplete;
  if (target.Packaged) complete += std::string("\n") + texts::kUninstallPackageFiles;
  prompts.Inform(texts::kUninstallCaption, complete);
  if (!target.Packaged && target.StartScript) target.StartScript(script);
  return UninstallResult::Removed;
}

}  // namespace zul
