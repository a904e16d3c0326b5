#include "foundation/globals.h"

#include "foundation/constants.h"
#include "foundation/encodings.h"
#include "foundation/reply_codes.h"
#include "platform/process_identity.h"
#include "platform/secrets.h"

#include <cstdio>

namespace zul {

TGlobals* Globals = nullptr;

bool IsAdministrator() {
  return RunsAsRoot();
}

std::unique_ptr<TGlobals> TGlobals::Create(std::string& error) {
  return Create(IsAdministrator() ? RootKey::HKEY_LOCAL_MACHINE : RootKey::HKEY_CURRENT_USER,
                error);
}

std::unique_ptr<TGlobals> TGlobals::Create(RootKey root, std::string& error) {
  std::unique_ptr<TGlobals> globals(new TGlobals());
  if (!globals->Open(root, error)) return nullptr;
  return globals;
}

TGlobals::~TGlobals() {
  Registry.CloseKey();
}

bool TGlobals::Open(RootKey root, std::string& error) {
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

std::string TGlobals::Password() {
  return ReadText(Setting::Password);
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

std::string TGlobals::ProxyPassword() {
  return ReadText(Setting::ProxyPassword);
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

std::string TGlobals::ReadProtected(const std::string& name) {
  std::optional<RegValue> value = Registry.ReadValue(name);
  return value ? UnprotectSecret(value->Data, value->Type) : std::string();
}

void TGlobals::WriteProtected(const std::string& name, const std::string& plain) {
  std::string sealed = ProtectSecret(plain);
  if (sealed.empty()) {
    // Never fall back to storing the password in the clear; the old value stays.
    std::fprintf(stderr, "zul: %s not saved: the key file in %s cannot be read or made\n",
                 name.c_str(), Registry.RootDir().c_str());
    return;
  }
  Registry.WriteBinary(name, sealed);
}

std::string TGlobals::ProtectSecret(const std::string& plain) {
  std::string sealed;
  return zul::ProtectSecret(plain, Registry.RootDir(), sealed) ? sealed : std::string();
}

std::string TGlobals::UnprotectSecret(const std::string& stored, RegType type) {
  if (type == RegType::Sz) return Base64Decode(stored);
  std::string plain;
  if (type == RegType::Binary && zul::UnprotectSecret(stored, Registry.RootDir(), plain))
    return plain;
  return std::string();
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
  return key.empty() ? std::string(RowOf(Setting::ScrambleKey).Text) : key;
}

// --- encodings and reply codes

std::string TGlobals::UrlEscape(const std::string& text) const {
  return zul::UrlEscape(text);
}

std::string TGlobals::ScrambleRequest(const std::string& url) {
  return zul::ScrambleRequest(url, ScrambleKey());
}

int TGlobals::ParseReplyCode(const std::string& text) const {
  return zul::ParseReplyCode(text);
}

}  // namespace zul
