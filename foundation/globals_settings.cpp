#include "foundation/globals.h"

namespace zul {

// A boolean row's default is 0 or 1, so the integer read writes it back as the boolean write does.
bool TGlobals::ReadBool(Setting id) {
  return ReadInteger(id) != 0;
}

int32_t TGlobals::ReadInteger(Setting id) {
  return ReadInteger(id, RowOf(id).Number);
}

int32_t TGlobals::ReadInteger(Setting id, int32_t fallback) {
  const TSettingRow& row = RowOf(id);
  const RegType type = Registry.GetDataType(row.Name);
  if (type == RegType::DWord) return Registry.ReadInteger(row.Name);
  if (type == RegType::None && row.Rule == TReadRule::WrittenBack)
    Registry.WriteInteger(row.Name, fallback);
  return fallback;
}

std::string TGlobals::ReadText(Setting id) {
  const TSettingRow& row = RowOf(id);
  if (row.IsProtected()) return ReadSecret(id).Text();
  std::optional<RegValue> value = Registry.ReadValue(row.Name);
  if (value) return value->Type == RegType::Sz ? value->Data : row.Text;
  if (row.Rule == TReadRule::WrittenBack) Registry.WriteString(row.Name, row.Text);
  return row.Text;
}

TSecret TGlobals::ReadSecret(Setting id) {
  const TSettingRow& row = RowOf(id);
  if (Registry.ValueExists(row.Name) || row.Rule != TReadRule::WrittenBack)
    return ReadProtected(row.Name);
  WriteProtected(row.Name, row.Text);
  return TSecret(row.Text);
}

// A block of another type or size was not written by this program; it reads like a missing one
// and stays untouched until the next write replaces it.
std::string TGlobals::ReadBinary(Setting id) {
  const TSettingRow& row = RowOf(id);
  const std::string fallback(row.Size, static_cast<char>(row.Fill));
  std::optional<RegValue> value = Registry.ReadValue(row.Name);
  if (value)
    return value->Type == RegType::Binary && value->Data.size() == row.Size ? value->Data
                                                                            : fallback;
  if (row.Rule == TReadRule::WrittenBack) Registry.WriteBinary(row.Name, fallback);
  return fallback;
}

bool TGlobals::Exists(Setting id) {
  return Registry.ValueExists(RowOf(id).Name);
}

void TGlobals::WriteBool(Setting id, bool on) {
  Registry.WriteBool(RowOf(id).Name, on);
}

void TGlobals::WriteInteger(Setting id, int32_t value) {
  Registry.WriteInteger(RowOf(id).Name, value);
}

void TGlobals::WriteText(Setting id, const std::string& value) {
  const TSettingRow& row = RowOf(id);
  if (row.IsProtected())
    WriteProtected(row.Name, value);
  else
    Registry.WriteString(row.Name, value);
}

void TGlobals::WriteBinary(Setting id, const std::string& bytes) {
  Registry.WriteBinary(RowOf(id).Name, bytes);
}

}  // namespace zul
