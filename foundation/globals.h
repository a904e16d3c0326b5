#pragma once

#include "foundation/constants.h"
#include "foundation/registry.h"
#include "foundation/settings_table.h"
#include "platform/secret_memory.h"

#include <functional>
#include <memory>
#include <set>
#include <string>

namespace zul {

// True when the effective user id is 0.
bool IsAdministrator();

// One line of the program on stderr, as "zul: " + line.
void WriteProgramError(const std::string& line);

// The settings and system-services object, one per process, created before anything else and
// destroyed last. It keeps Registry on the settings key; code that moves Registry elsewhere
// (the task subkeys, the dial-up value) moves it back before it returns. Every accessor reads the
// store at each use; nothing is cached. Main thread only.
class TGlobals {
 public:
  // Opens the settings key under the root that IsAdministrator() picks. Returns nullptr and a
  // one-line error when the store of that root is not a usable database.
  static std::unique_ptr<TGlobals> Create(std::string& error);
  // The same on an explicit root (for the settings tool and tests).
  static std::unique_ptr<TGlobals> Create(RootKey root, std::string& error);
  ~TGlobals();

  TRegistry Registry;
  const std::string SettingsKey = kSettingsKey;

  // Puts Registry back on the settings key of the root chosen at creation.
  void RestoreSettingsKey();
  RootKey Root() const { return root_; }

  // The values of the settings table, each read by the rule of its row. A value stored with
  // another type than its row's reads as the default and is left as it is, so a value set by
  // hand with the wrong type is never overwritten.
  bool ReadBool(Setting id);
  int32_t ReadInteger(Setting id);
  int32_t ReadInteger(Setting id, int32_t fallback);  // for a default known only at the read
  std::string ReadText(Setting id);                   // text, and protected values in the clear
  TSecret ReadSecret(Setting id);                     // a protected value in the clear
  std::string ReadBinary(Setting id);                 // always the row's Size bytes
  bool Exists(Setting id);
  void WriteBool(Setting id, bool on);
  void WriteInteger(Setting id, int32_t value);
  void WriteText(Setting id, const std::string& value);  // seals a protected value
  void WriteBinary(Setting id, const std::string& bytes);

  // Account and proxy.
  std::string Username();
  void SetUsername(const std::string& name);  // empties Checked when the name changes
  TSecret Password();
  void SetPassword(const std::string& plain);
  bool AltPort();
  void SetAltPort(bool on);
  bool UseProxy();
  void SetUseProxy(bool on);
  std::string ProxyAddress();
  void SetProxyAddress(const std::string& value);
  std::string ProxyPort();
  void SetProxyPort(const std::string& value);
  bool ProxyAuth();
  void SetProxyAuth(bool on);
  std::string ProxyUsername();
  void SetProxyUsername(const std::string& value);
  TSecret ProxyPassword();
  void SetProxyPassword(const std::string& plain);
  // The tray password as stored; a missing one reads as the empty text.
  std::string TrayPassword();
  void SetTrayPassword(const std::string& plain);

  // Protected values of the settings key: sealed REG_BINARY, or the old Base64 REG_SZ form,
  // which the next write replaces. A blob that does not open reads as the empty text; a write
  // whose key file cannot be used keeps the old value. Either is reported (OnSecretProblem).
  TSecret ReadProtected(const std::string& name);
  void WriteProtected(const std::string& name, const std::string& plain);
  // The sealed bytes; empty on failure, with one line that names the key file and the reason.
  std::string ProtectSecret(const std::string& plain, std::string& problem);
  // The clear text of a stored protected value; false with one line that names the key file
  // and the reason when it does not open. Reports nothing.
  bool UnprotectSecret(const RegValue& stored, TSecret& plain, std::string& problem);

  // Where a problem with the key file of the protected values goes, as one line without a line
  // end ("Password reads as empty: key file PATH is missing"): the engine sets it to its log;
  // unset, the line goes to stderr. Each distinct line is reported once per process, since the
  // passwords are read at every request.
  std::function<void(const std::string& line)> OnSecretProblem;

  // Server and site settings (default not written).
  std::string UpdateServer();  // base URL, e.g. "http://dynupdate.tovira.com:8245"
  std::string WebSite();
  std::string SupportEmail();
  std::string ScrambleKey();

  // Encodings and reply codes, as members for the callers that expect them here.
  std::string UrlEscape(const std::string& text) const;
  std::string ScrambleRequest(const std::string& url);
  int ParseReplyCode(const std::string& text) const;

  // Shell and service manager.
  bool IsServiceInstalled();
  bool InstallService(const std::string& commandLine);
  bool RemoveService();
  bool StartZulService();
  bool StopZulService();
  bool IsServiceRunning();
  // The service runs, as any user sees it. IsServiceRunning answers false to everybody but an
  // administrator, so it cannot tell a user without the rights that the service is there.
  bool IsServiceActive();
  std::string GetShellFolder(const std::string& name);
  int CreateShortcut(const std::string& target, std::string shortcutFile, int iconIndex,
                     const std::string& iconFile, const std::string& arguments,
                     const std::string& description);
  // The program's shortcut in the Startup folder ("" without that folder); SetAutoStart creates
  // or deletes it.
  std::string StartupLinkFile();
  void SetAutoStart(bool on);
  void DeleteDirectory(const std::string& path);

 private:
  TGlobals() = default;
  bool Open(RootKey root, std::string& error);
  void ReportSecretProblem(const std::string& line);
  RootKey root_ = RootKey::HKEY_CURRENT_USER;
  std::set<std::string> reported_problems_;
};

// The process-wide settings object; set by the program entry (and by test fixtures).
extern TGlobals* Globals;

}  // namespace zul
