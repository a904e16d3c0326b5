// zul-reg: reads and writes the program's settings store like a registry editor.
//
//   zul-reg [--machine|--user] list [KEY]
//   zul-reg [--machine|--user] get [KEY\]NAME
//   zul-reg [--machine|--user] set [KEY\]NAME sz|dword|binary|protected VALUE
//   zul-reg [--machine|--user] delete [KEY\]NAME
//   zul-reg [--machine|--user] delete-key KEY
//
// KEY is relative to the settings key. Exit status 0 on success, 1 when the value or key is
// missing, 2 on bad usage or an unusable store, 3 when "get" finds a protected value that does
// not open (its key file is missing or refused, or it was sealed with another key); every
// failure prints one line on stderr, which names the key file and the reason for status 3.
// Protected values are printed in the clear only by "get", never by "list". "set" of a value
// the program knows takes only the type that the program reads it as.
#include "foundation/globals.h"
#include "foundation/settings_table.h"
#include "platform/secrets.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kOk = 0;
constexpr int kMissing = 1;
constexpr int kUsage = 2;
constexpr int kUnreadable = 3;

constexpr const char* kUsageText =
    "usage: zul-reg [--machine|--user] list [KEY] | get [KEY\\]NAME | "
    "set [KEY\\]NAME sz|dword|binary|protected VALUE | delete [KEY\\]NAME | delete-key KEY";

struct Target {
  std::string key;  // full path below the root
  std::string name;
  bool inSettingsKey = false;
};

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "zul-reg: %s\n", message.c_str());
  return status;
}

int Usage() {
  std::fprintf(stderr, "%s\n", kUsageText);
  return kUsage;
}

std::string KeyPath(zul::TGlobals& globals, const std::string& key) {
  return key.empty() ? globals.SettingsKey : globals.SettingsKey + "\\" + key;
}

Target Split(zul::TGlobals& globals, const std::string& path) {
  size_t slash = path.rfind('\\');
  std::string key = slash == std::string::npos ? std::string() : path.substr(0, slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return {KeyPath(globals, key), name, key.empty()};
}

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 0xF];
  }
  return out;
}

int Nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> FromHex(const std::string& text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < text.size(); i += 2) {
    int high = Nibble(text[i]);
    int low = Nibble(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high << 4 | low);
  }
  return out;
}

// Signed or unsigned 32-bit decimal, as a registry editor accepts it.
std::optional<uint32_t> FromDecimal(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  long long value = std::strtoll(text.c_str(), &end, 10);
  if (*end != '\0' || errno != 0 || value < INT32_MIN || value > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(value);
}

// The program's own value of the settings key that target names, if any.
const zul::TSettingRow* KnownSetting(const Target& target) {
  return target.inSettingsKey ? zul::FindSetting(target.name) : nullptr;
}

// The program's passwords are protected by name, in either stored form; any other binary value
// counts as protected when it opens with the store's key.
bool IsProtected(zul::TGlobals& globals, const Target& target, const zul::RegValue& value) {
  const zul::TSettingRow* row = KnownSetting(target);
  if (row && row->IsProtected()) return true;
  std::string plain;
  return value.Type == zul::RegType::Binary &&
         zul::UnprotectSecret(value.Data, globals.Registry.RootDir(), plain);
}

const char* TypeName(zul::TGlobals& globals, const Target& target, const zul::RegValue& value) {
  if (IsProtected(globals, target, value)) return "protected";
  if (value.Type == zul::RegType::Sz) return "sz";
  if (value.Type == zul::RegType::DWord) return "dword";
  return "binary";
}

// As listed: a protected value never in the clear.
std::string Shown(zul::TGlobals& globals, const Target& target, const zul::RegValue& value) {
  if (IsProtected(globals, target, value)) return "(protected)";
  if (value.Type == zul::RegType::Sz) return value.Data;
  if (value.Type == zul::RegType::DWord) return std::to_string(zul::DecodeDWord(value.Data));
  return Hex(value.Data);
}

// --- commands

int List(zul::TGlobals& globals, const std::string& key) {
  zul::SettingsStore& store = *globals.Registry.Store();
  const std::string path = KeyPath(globals, key);
  if (!store.KeyExists(path)) return Fail(kMissing, "no key " + path);
  for (const std::string& name : store.ValueNames(path)) {
    std::optional<zul::RegValue> value = store.ReadValue(path, name);
    if (!value) continue;
    Target target{path, name, key.empty()};
    std::printf("%s\t%s\t%s\n", name.c_str(), TypeName(globals, target, *value),
                Shown(globals, target, *value).c_str());
  }
  for (const std::string& sub : store.SubKeyNames(path)) std::printf("%s\\\n", sub.c_str());
  return kOk;
}

int Get(zul::TGlobals& globals, const std::string& path) {
  Target target = Split(globals, path);
  std::optional<zul::RegValue> value = globals.Registry.Store()->ReadValue(target.key, target.name);
  if (!value) return Fail(kMissing, "no value " + target.name + " in " + target.key);
  if (!IsProtected(globals, target, *value)) {
    std::printf("%s\n", Shown(globals, target, *value).c_str());
    return kOk;
  }
  zul::TSecret plain;
  std::string problem;
  if (!globals.UnprotectSecret(*value, plain, problem))
    return Fail(kUnreadable, target.name + " cannot be opened: " + problem);
  std::printf("%s\n", plain.Text().c_str());
  return kOk;
}

// A protected value that cannot be sealed gives empty data and the reason in problem.
std::optional<zul::RegValue> ParseValue(zul::TGlobals& globals, const std::string& type,
                                        const std::string& text, std::string& problem) {
  if (type == "sz") return zul::RegValue{zul::RegType::Sz, text};
  if (type == "dword") {
    std::optional<uint32_t> bits = FromDecimal(text);
    if (bits) return zul::RegValue{zul::RegType::DWord, zul::EncodeDWord(*bits)};
  }
  if (type == "binary") {
    std::optional<std::string> bytes = FromHex(text);
    if (bytes) return zul::RegValue{zul::RegType::Binary, *bytes};
  }
  if (type == "protected")
    return zul::RegValue{zul::RegType::Binary, globals.ProtectSecret(text, problem)};
  return std::nullopt;
}

// The type the program reads a known value as.
const char* TypeOf(const zul::TSettingRow& row) {
  switch (row.Kind) {
    case zul::TSettingKind::Text:
      return "sz";
    case zul::TSettingKind::Boolean:
    case zul::TSettingKind::Integer:
      return "dword";
    case zul::TSettingKind::Binary:
      return "binary";
    case zul::TSettingKind::Protected:
      break;
  }
  return "protected";
}

// A password is also read in its old form, Base64 text.
bool TypeFits(const zul::TSettingRow& row, const std::string& type) {
  return type == TypeOf(row) || (row.IsProtected() && type == "sz");
}

int Set(zul::TGlobals& globals, const std::string& path, const std::string& type,
        const std::string& text) {
  Target target = Split(globals, path);
  if (target.name.empty()) return Fail(kUsage, "no value name in " + path);
  const zul::TSettingRow* row = KnownSetting(target);
  if (row && !TypeFits(*row, type))
    return Fail(kUsage, std::string(row->Name) + " takes " + TypeOf(*row) + ", not " + type);
  std::string problem;
  std::optional<zul::RegValue> value = ParseValue(globals, type, text, problem);
  if (!value) return Fail(kUsage, "not a " + type + " value: " + text);
  if (type == "protected" && value->Data.empty()) return Fail(kUsage, "cannot seal: " + problem);
  zul::SettingsStore& store = *globals.Registry.Store();
  if (!store.CreateKey(target.key) || !store.WriteValue(target.key, target.name, *value))
    return Fail(kUsage, store.LastError());
  return kOk;
}

int Delete(zul::TGlobals& globals, const std::string& path) {
  Target target = Split(globals, path);
  if (!globals.Registry.Store()->DeleteValue(target.key, target.name))
    return Fail(kMissing, "no value " + target.name + " in " + target.key);
  return kOk;
}

int DeleteKey(zul::TGlobals& globals, const std::string& key) {
  if (key.empty()) return Usage();
  const std::string path = KeyPath(globals, key);
  if (!globals.Registry.Store()->DeleteKeyTree(path)) return Fail(kMissing, "no key " + path);
  return kOk;
}

bool WellFormed(const std::vector<std::string>& args) {
  if (args.empty()) return false;
  const std::string& command = args[0];
  if (command == "list") return args.size() <= 2;
  if (command == "set") return args.size() == 4;
  return (command == "get" || command == "delete" || command == "delete-key") && args.size() == 2;
}

int Run(zul::TGlobals& globals, const std::vector<std::string>& args) {
  const std::string& command = args[0];
  if (command == "list") return List(globals, args.size() == 2 ? args[1] : "");
  if (command == "get") return Get(globals, args[1]);
  if (command == "set") return Set(globals, args[1], args[2], args[3]);
  if (command == "delete") return Delete(globals, args[1]);
  return DeleteKey(globals, args[1]);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::optional<zul::RootKey> root;
  if (!args.empty() && (args[0] == "--machine" || args[0] == "--user")) {
    root =
        args[0] == "--machine" ? zul::RootKey::HKEY_LOCAL_MACHINE : zul::RootKey::HKEY_CURRENT_USER;
    args.erase(args.begin());
  }
  if (!WellFormed(args)) return Usage();
  std::string error;
  auto globals = root ? zul::TGlobals::Create(*root, error) : zul::TGlobals::Create(error);
  if (!globals) return Fail(kUsage, error);
  return Run(*globals, args);
}
