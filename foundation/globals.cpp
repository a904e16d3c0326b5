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
    error = "cannot open the settings key " + SettingsKey;
    return false;
  }
  return true;
}

void TGlobals::RestoreSettingsKey() {
  Registry.SetRootKey(root_);
  Registry.OpenKey(SettingsKey, true);
}

// --- read rules. A value stored with another type than its setting's reads as the default and
// is left as it is, so a value set by hand with the wrong type is never overwritten.

bool TGlobals::ReadBoolDefault(const std::string& name, bool fallback, bool writeBack) {
  RegType type = Registry.GetDataType(name);
  if (type == RegType::DWord) return Registry.ReadBool(name);
  if (type == RegType::None && writeBack) Registry.WriteBool(name, fallback);
  return fallback;
}

int32_t TGlobals::ReadIntegerDefault(const std::string& name, int32_t fallback, bool writeBack) {
  RegType type = Registry.GetDataType(name);
  if (type == RegType::DWord) return Registry.ReadInteger(name);
  if (type == RegType::None && writeBack) Registry.WriteInteger(name, fallback);
  return fallback;
}

std::string TGlobals::ReadStringDefault(const std::string& name, const std::string& fallback,
                                        bool writeBack) {
  std::optional<RegValue> value = Registry.ReadValue(name);
  if (value) return value->Type == RegType::Sz ? value->Data : fallback;
  if (writeBack) Registry.WriteString(name, fallback);
  return fallback;
}

// --- account and proxy

std::string TGlobals::Username() {
  return Registry.ReadString("Username");
}

void TGlobals::SetUsername(const std::string& name) {
  // The ticks belong to the account they were made for.
  if (Registry.ReadString("Username") == name) return;
  Registry.WriteString("Username", name);
  Registry.WriteString("Checked", "");
}

std::string TGlobals::Password() {
  return ReadProtected("Password");
}
void TGlobals::SetPassword(const std::string& plain) {
  WriteProtected("Password", plain);
}

bool TGlobals::AltPort() {
  return ReadBoolDefault("AltPort", false, true);
}
void TGlobals::SetAltPort(bool on) {
  Registry.WriteBool("AltPort", on);
}

bool TGlobals::UseProxy() {
  return ReadBoolDefault("UseProxy", false, true);
}
void TGlobals::SetUseProxy(bool on) {
  Registry.WriteBool("UseProxy", on);
}

std::string TGlobals::ProxyAddress() {
  return ReadStringDefault("ProxyAddress", "", true);
}
void TGlobals::SetProxyAddress(const std::string& value) {
  Registry.WriteString("ProxyAddress", value);
}

std::string TGlobals::ProxyPort() {
  return ReadStringDefault("ProxyPort", "8080", true);
}
void TGlobals::SetProxyPort(const std::string& value) {
  Registry.WriteString("ProxyPort", value);
}

bool TGlobals::ProxyAuth() {
  return ReadBoolDefault("ProxyAuth", false, true);
}
void TGlobals::SetProxyAuth(bool on) {
  Registry.WriteBool("ProxyAuth", on);
}

std::string TGlobals::ProxyUsername() {
  return ReadStringDefault("ProxyUsername", "", true);
}
void TGlobals::SetProxyUsername(const std::string& value) {
  Registry.WriteString("ProxyUsername", value);
}

std::string TGlobals::ProxyPassword() {
  if (Registry.ValueExists("ProxyPassword")) return ReadProtected("ProxyPassword");
  WriteProtected("ProxyPassword", "");
  return std::string();
}

void TGlobals::SetProxyPassword(const std::string& plain) {
  WriteProtected("ProxyPassword", plain);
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
  return ReadStringDefault("UpdateServer", kDefaultUpdateServer, false);
}

std::string TGlobals::WebSite() {
  return ReadStringDefault("WebSite", kDefaultWebSite, false);
}

std::string TGlobals::SupportEmail() {
  return ReadStringDefault("SupportEmail", kDefaultSupportEmail, false);
}

std::string TGlobals::ScrambleKey() {
  // The scrambling cannot work with an empty key, so an emptied setting means the default.
  std::string key = ReadStringDefault("ScrambleKey", kDefaultScrambleKey, false);
  return key.empty() ? std::string(kDefaultScrambleKey) : key;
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
