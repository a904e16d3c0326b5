/*
 * Gives registry-style access to the settings stores, one database file per root. The object
 * remembers a root, a current key and the stores opened so far; value calls work on the current
 * key, while the key calls take a path from the root. A value call therefore needs a successful
 * OpenKey first: without one, reads answer as if the value were missing and writes do nothing.
 * Typed reads all go through ReadValue and check the stored type, so a value of another type reads
 * as the empty or zero result.
 */
#include "foundation/registry.h"

#include "platform/files.h"
#include "platform/paths.h"

namespace zul {
namespace {

constexpr const char* kStoreFile = "/settings.db";

std::string RootDirOf(RootKey root) {
  return root == RootKey::HKEY_LOCAL_MACHINE ? MachineSettingsDir() : UserSettingsDir();
}

}  // namespace

// The open path belongs to the old root, so it is closed before the switch. Stores already opened
// stay in stores_ and are used again when the root comes back.
void TRegistry::SetRootKey(RootKey root) {
  CloseKey();
  root_ = root;
}

// Only a store that opened is kept in stores_, so a failed open is tried again at the next call.
// When the store is already open, error is left as it was.
bool TRegistry::OpenStore(RootKey root, std::string& error) {
  if (stores_.count(root) != 0) return true;
  std::unique_ptr<SettingsStore> store = SettingsStore::Open(RootDirOf(root) + kStoreFile, error);
  if (!store) return false;
  stores_[root] = std::move(store);
  return true;
}

SettingsStore* TRegistry::Store() {
  std::string error;
  return OpenStore(root_, error) ? stores_[root_].get() : nullptr;
}

std::string TRegistry::RootDir() const {
  return RootDirOf(root_);
}

bool TRegistry::OpenKey(const std::string& path, bool canCreate) {
  // Opening a key without creating it must not create a whole store either: the service, as
  // root, looks at the user root's dial-up value, and root may have no user store at all.
  if (!canCreate && stores_.count(root_) == 0 && !FileExists(RootDirOf(root_) + kStoreFile))
    return false;
  SettingsStore* store = Store();
  if (!store) return false;
  // The order matters: CreateKey runs only for a missing key and only when canCreate allows it.
  // current_ and open_ change after this test, so a failure leaves the previous key open.
  if (!store->KeyExists(path) && !(canCreate && store->CreateKey(path))) return false;
  current_ = path;
  open_ = true;
  return true;
}

void TRegistry::CloseKey() {
  current_.clear();
  open_ = false;
}

// No open key, a store that cannot be opened and a missing value all give nullopt, so callers
// cannot tell them apart.
std::optional<RegValue> TRegistry::ReadValue(const std::string& name) {
  SettingsStore* store = open_ ? Store() : nullptr;
  return store ? store->ReadValue(current_, name) : std::nullopt;
}

bool TRegistry::ValueExists(const std::string& name) {
  return ReadValue(name).has_value();
}

RegType TRegistry::GetDataType(const std::string& name) {
  std::optional<RegValue> value = ReadValue(name);
  return value ? value->Type : RegType::None;
}

std::string TRegistry::ReadString(const std::string& name) {
  std::optional<RegValue> value = ReadValue(name);
  return value && value->Type == RegType::Sz ? value->Data : std::string();
}

// A result of 0 may be a stored 0, a missing value or one of another type; a caller with its own
// default has to ask GetDataType first.
int32_t TRegistry::ReadInteger(const std::string& name) {
  std::optional<RegValue> value = ReadValue(name);
  return value && value->Type == RegType::DWord ? DecodeDWord(value->Data) : 0;
}

bool TRegistry::ReadBool(const std::string& name) {
  return ReadInteger(name) != 0;
}

std::string TRegistry::ReadBinary(const std::string& name) {
  std::optional<RegValue> value = ReadValue(name);
  return value && value->Type == RegType::Binary ? value->Data : std::string();
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  if (SettingsStore* store = open_ ? Store() : nullptr)
    store->WriteValue(current_, name, {RegType::Sz, value});
}

// The cast keeps the bit pattern, so -1 is encoded as 0xFFFFFFFF.
void TRegistry::WriteInteger(const std::string& name, int32_t value) {
  if (SettingsStore* store = open_ ? Store() : nullptr)
    store->WriteValue(current_, name, {RegType::DWord, EncodeDWord(static_cast<uint32_t>(value))});
}

void TRegistry::WriteBool(const std::string& name, bool value) {
  WriteInteger(name, value ? 1 : 0);
}

void TRegistry::WriteBinary(const std::string& name, const std::string& bytes) {
  if (SettingsStore* store = open_ ? Store() : nullptr)
    store->WriteValue(current_, name, {RegType::Binary, bytes});
}

bool TRegistry::DeleteValue(const std::string& name) {
  SettingsStore* store = open_ ? Store() : nullptr;
  return store && store->DeleteValue(current_, name);
}

void TRegistry::RenameValue(const std::string& from, const std::string& to) {
  if (SettingsStore* store = open_ ? Store() : nullptr) store->RenameValue(current_, from, to);
}

std::vector<std::string> TRegistry::GetValueNames() {
  SettingsStore* store = open_ ? Store() : nullptr;
  return store ? store->ValueNames(current_) : std::vector<std::string>();
}

std::vector<std::string> TRegistry::GetKeyNames() {
  SettingsStore* store = open_ ? Store() : nullptr;
  return store ? store->SubKeyNames(current_) : std::vector<std::string>();
}

// Works without an open key, because path counts from the root and current_ plays no part.
bool TRegistry::KeyExists(const std::string& path) {
  SettingsStore* store = Store();
  return store && store->KeyExists(path);
}

bool TRegistry::DeleteKey(const std::string& path) {
  SettingsStore* store = Store();
  return store && store->DeleteKeyTree(path);
}

}  // namespace zul
