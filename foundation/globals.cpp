/*
 * Opens the settings store and gives the program typed access to it. Create builds the object and
 * Open puts Registry on the settings key; the accessors then pass a Setting id to shared read and
 * write methods. Protected values are sealed and opened by free functions, and a failure there
 * becomes one report line while a read gives an empty value and a write leaves the old one. The
 * encoding members forward to free functions.
 */
#include "foundation/globals.h"

#include "foundation/constants.h"
#include "foundation/encodings.h"
#include "foundation/reply_codes.h"
#include "platform/files.h"
#include "platform/process_identity.h"
#include "platform/secrets.h"

namespace zul {

TGlobals* Globals = nullptr;

bool IsAdministrator() {
  return RunsAsRoot();
}

void WriteProgramError(const std::string& line) {
  WriteStandardError("zul: " + line + "\n");
}

std::unique_ptr<TGlobals> TGlobals::Create(std::string& error) {
  return Create(IsAdministrator() ? RootKey::HKEY_LOCAL_MACHINE : RootKey::HKEY_CURRENT_USER,
                error);
}

std::unique_ptr<TGlobals> TGlobals::Create(RootKey root, std::string& error) {
  // The constructor is private, so std::make_unique cannot be used. When Open fails, the
  // unique_ptr destroys the object, and its destructor still calls CloseKey.
  std::unique_ptr<TGlobals> globals(new TGlobals());
  if (!globals->Open(root, error)) return nullptr;
  return globals;
}

TGlobals::~TGlobals() {
  Registry.CloseKey();
}

bool TGlobals::Open(RootKey root, std::string& error) {
  // Kept before anything can fail, because RestoreSettingsKey returns to this root after other
  // code has moved Registry.
  root_ = root;
  Registry.SetRootKey(root);
  if (!Registry.OpenStore(root, error)) return false;
  if (!Registry.OpenKey(SettingsKey, true)) {
    error = "cannot open the settings key " + SettingsKey + ": " + Registry.Store()->LastError();
    return false;
  }
  return true;
}

void TGlobals::RestoreSettingsKey() {
  Registry.SetRootKey(root_);
  Registry.OpenKey(SettingsKey, true);
}

// --- account and proxy

std::string TGlobals::Username() {
  return ReadText(Setting::Username);
}

void TGlobals::SetUsername(const std::string& name) {
  // The ticks belong to the account they were made for.
  if (ReadText(Setting::Username) == name) return;
  WriteText(Setting::Username, name);
  WriteText(Setting::Checked, "");
}

TSecret TGlobals::Password() {
  return ReadSecret(Setting::Password);
}
void TGlobals::SetPassword(const std::string& plain) {
  WriteText(Setting::Password, plain);
}

bool TGlobals::AltPort() {
  return ReadBool(Setting::AltPort);
}
void TGlobals::SetAltPort(bool on) {
  WriteBool(Setting::AltPort, on);
}

bool TGlobals::UseProxy() {
  return ReadBool(Setting::UseProxy);
}
void TGlobals::SetUseProxy(bool on) {
  WriteBool(Setting::UseProxy, on);
}

std::string TGlobals::ProxyAddress() {
  return ReadText(Setting::ProxyAddress);
}
void TGlobals::SetProxyAddress(const std::string& value) {
  WriteText(Setting::ProxyAddress, value);
}

std::string TGlobals::ProxyPort() {
  return ReadText(Setting::ProxyPort);
}
void TGlobals::SetProxyPort(const std::string& value) {
  WriteText(Setting::ProxyPort, value);
}

bool TGlobals::ProxyAuth() {
  return ReadBool(Setting::ProxyAuth);
}
void TGlobals::SetProxyAuth(bool on) {
  WriteBool(Setting::ProxyAuth, on);
}

std::string TGlobals::ProxyUsername() {
  return ReadText(Setting::ProxyUsername);
}
void TGlobals::SetProxyUsername(const std::string& value) {
  WriteText(Setting::ProxyUsername, value);
}

TSecret TGlobals::ProxyPassword() {
  return ReadSecret(Setting::ProxyPassword);
}
void TGlobals::SetProxyPassword(const std::string& plain) {
  WriteText(Setting::ProxyPassword, plain);
}

std::string TGlobals::TrayPassword() {
  return ReadText(Setting::TrayPassword);
}
void TGlobals::SetTrayPassword(const std::string& plain) {
  WriteText(Setting::TrayPassword, plain);
}

// --- protected values

TSecret TGlobals::ReadProtected(const std::string& name) {
  std::optional<RegValue> value = Registry.ReadValue(name);
  // A value that is not in the store is no problem: it reads as empty and nothing is reported.
  if (!value) return TSecret();
  TSecret plain;
  std::string problem;
  if (UnprotectSecret(*value, plain, problem)) return plain;
  ReportSecretProblem(name + " reads as empty: " + problem);
  return TSecret();
}

void TGlobals::WriteProtected(const std::string& name, const std::string& plain) {
  std::string problem;
  const std::string sealed = ProtectSecret(plain, problem);
  if (sealed.empty()) {
    // Never fall back to storing the password in the clear; the old value stays.
    ReportSecretProblem(name + " not saved: " + problem);
    return;
  }
  Registry.WriteBinary(name, sealed);
}

std::string TGlobals::ProtectSecret(const std::string& plain, std::string& problem) {
  std::string sealed;
  // The zul:: prefix is needed because the member of the same name hides the free function. A
  // false result becomes an empty string, which WriteProtected takes as failure.
  return zul::ProtectSecret(plain, Registry.RootDir(), sealed, &problem) ? sealed : std::string();
}

bool TGlobals::UnprotectSecret(const RegValue& stored, TSecret& plain, std::string& problem) {
  std::string opened;
  if (stored.Type == RegType::Sz) {
    // Base64Decode skips characters outside its alphabet and never fails, so the text form gives a
    // result even when damaged, perhaps an empty one.
    opened = Base64Decode(stored.Data);
  } else if (stored.Type != RegType::Binary) {
    problem = "it is stored with another type than binary or text";
    return false;
  } else if (!zul::UnprotectSecret(stored.Data, Registry.RootDir(), opened, &problem)) {
    return false;
  }
  // Reached only on success, so plain is untouched whenever false is returned.
  plain = TSecret(std::move(opened));
  return true;
}

void TGlobals::ReportSecretProblem(const std::string& line) {
  // The line is recorded before it is delivered, so one that went to stderr before the engine set
  // its hook is not repeated in the log. Another reason makes another line, which is reported.
  if (!reported_problems_.insert(line).second) return;
  if (OnSecretProblem) {
    OnSecretProblem(line);
  } else {
    WriteProgramError(line);
  }
}

// --- server and site

std::string TGlobals::UpdateServer() {
  return ReadText(Setting::UpdateServer);
}

std::string TGlobals::WebSite() {
  return ReadText(Setting::WebSite);
}

std::string TGlobals::SupportEmail() {
  return ReadText(Setting::SupportEmail);
}

std::string TGlobals::ScrambleKey() {
  // The scrambling cannot work with an empty key, so an emptied setting means the default.
  std::string key = ReadText(Setting::ScrambleKey);
  // XorWithKey returns its text unchanged for an empty key, so without this fallback the query
  // would only be reversed and Base64 encoded.
  return key.empty() ? std::string(RowOf(Setting::ScrambleKey).Text) : key;
}

// --- encodings and reply codes

std::string TGlobals::UrlEscape(const std::string& text) const {
  return zul::UrlEscape(text);
}

std::string TGlobals::ScrambleRequest(const std::string& url) {
  // The key is read anew for each request, so a changed setting takes effect with the next one.
  return zul::ScrambleRequest(url, ScrambleKey());
}

int TGlobals::ParseReplyCode(const std::string& text) const {
  return zul::ParseReplyCode(text);
}

}  // namespace zul
