#pragma once

#include "platform/settings_store.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zul {

enum class RootKey { HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER };

// The program's registry object: a root and a currently open key on the settings store of that
// root. The machine root lives in MachineSettingsDir(), the user root in UserSettingsDir(); each
// store is opened on first use and kept open. Every write goes to the store at once.
class TRegistry {
 public:
  TRegistry() = default;

  RootKey GetRootKey() const { return root_; }
  void SetRootKey(RootKey root);  // closes the current key, like the registry object does

  // Opens the root's store now; false with a one-line error when its file is not usable.
  bool OpenStore(RootKey root, std::string& error);

  // path is relative to the root; a leading backslash changes nothing. On failure the current
  // key stays as it was.
  bool OpenKey(const std::string& path, bool canCreate);
  void CloseKey();
  const std::string& CurrentPath() const { return current_; }
  bool HasCurrentKey() const { return open_; }

  // Values of the current key.
  bool ValueExists(const std::string& name);
  RegType GetDataType(const std::string& name);
  std::string ReadString(const std::string& name);  // missing: empty
  void WriteString(const std::string& name, const std::string& value);
  bool ReadBool(const std::string& name);  // any non-zero value is true
  void WriteBool(const std::string& name, bool value);
  int32_t ReadInteger(const std::string& name);
  void WriteInteger(const std::string& name, int32_t value);
  std::string ReadBinary(const std::string& name);
  void WriteBinary(const std::string& name, const std::string& bytes);
  bool DeleteValue(const std::string& name);
  void RenameValue(const std::string& from, const std::string& to);
  // The value with its type as stored, for callers that must tell the types apart.
  std::optional<RegValue> ReadValue(const std::string& name);
  std::vector<std::string> GetValueNames();
  std::vector<std::string> GetKeyNames();

  // Keys relative to the root.
  bool KeyExists(const std::string& path);
  bool DeleteKey(const std::string& path);

  // The store of the current root, or nullptr when it cannot be opened.
  SettingsStore* Store();
  // The folder that holds the current root's database (and its secret key file).
  std::string RootDir() const;

 private:
  RootKey root_ = RootKey::HKEY_CURRENT_USER;
  std::string current_;
  bool open_ = false;
  std::map<RootKey, std::unique_ptr<SettingsStore>> stores_;
};

}  // namespace zul
