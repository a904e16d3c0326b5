#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zul {

enum class RegType : uint32_t { None = 0, Sz = 1, Binary = 3, DWord = 4 };

// One value as the store keeps it. DWord data is 4 bytes, little-endian.
struct RegValue {
  RegType Type = RegType::None;
  std::string Data;
};

// The data of a DWord value.
inline std::string EncodeDWord(uint32_t bits) {
  std::string data(4, '\0');
  for (int i = 0; i < 4; ++i) data[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
  return data;
}

// The signed value of DWord data; 0 when the data is not 4 bytes long.
inline int32_t DecodeDWord(const std::string& data) {
  if (data.size() != 4) return 0;
  uint32_t bits = 0;
  for (int i = 3; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(data[i]);
  return static_cast<int32_t>(bits);
}

// A settings store with registry semantics on one SQLite database: keys named by backslash paths
// ("Software\Hollenby\Zul\Tasks\0"), typed values in them; key and value names compare without
// regard to letter case. Every write is one transaction, so two processes that share the file
// lose nothing and never read half a value (WAL mode with a busy time-out). One connection per
// object with prepared statements, since the program reads settings at every use. Not
// thread-safe: one object per thread.
//
// Opening writes nothing when the schema is current. A store whose file, folder or file system
// cannot take a write (read-only, no space left) is opened read-only: reads work, writes fail
// with LastError naming the cause, and each later use tries read-write again.
class SettingsStore {
 public:
  // Opens the database file, creating it and its folder when missing. A file that is not a
  // database or cannot be read gives nullptr and a one-line error; such a file is never
  // overwritten.
  static std::unique_ptr<SettingsStore> Open(const std::string& path, std::string& error);
  ~SettingsStore();

  bool KeyExists(const std::string& key);
  bool CreateKey(const std::string& key);  // with its parents
  bool DeleteKeyTree(const std::string& key);
  std::vector<std::string> SubKeyNames(const std::string& key);
  std::vector<std::string> ValueNames(const std::string& key);

  std::optional<RegValue> ReadValue(const std::string& key, const std::string& name);
  bool WriteValue(const std::string& key, const std::string& name, const RegValue& value);
  bool DeleteValue(const std::string& key, const std::string& name);
  // Copies the data with its type to the new name and deletes the old name, in one transaction;
  // only when the old name exists, the new one does not and the data has at least one byte.
  bool RenameValue(const std::string& key, const std::string& from, const std::string& to);

  const std::string& Path() const;
  // Why the last write that failed did so, as one line naming the store ("read-only", "no space
  // left" where that is the cause).
  const std::string& LastError() const;

 private:
  struct Impl;
  explicit SettingsStore(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace zul
