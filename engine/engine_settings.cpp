/*
 * Gives the engine typed access to its stored settings through Globals, keeping no copies here.
 * The check interval and the two adapter indices are validated on reading, and an unusable value
 * is overwritten with the default from its settings row, so those getters can write. Two setters
 * also pass the new value on to running objects, the external watch timer and the main window,
 * when these are registered.
 */
#include "engine/zul_globals.h"

#include "engine/address_detection.h"
#include "engine/main_window.h"
#include "foundation/globals.h"

#include <charconv>

namespace zul {
namespace {

// ExternalUpdate holds decimal text; anything else (no digits, a sign, a number past the range
// of an interval) counts as missing.
bool ParseInterval(const std::string& text, int& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Text such as 300x fills value with 300 and still returns false, because the whole text must be
  // digits; from_chars itself would accept a leading minus.
  return ec == std::errc() && ptr == end && text.front() != '-';
}

// An index into LocalAddresses(), reset to -1 (and written back) when it no longer matches one.
int32_t ValidatedAdapter(Setting id) {
  int32_t index = Globals->ReadInteger(id);
  const auto count = static_cast<int32_t>(ZulGlobals->LocalAddresses(false).size());
  // With two local addresses, -1, 0 and 1 pass, while 2 is replaced in the store.
  if (index >= -1 && index < count) return index;
  const int32_t none = RowOf(id).Number;
  Globals->WriteInteger(id, none);
  return none;
}

}  // namespace

std::string TZulGlobals::ExternalUpdate() {
  const TSettingRow& row = RowOf(Setting::ExternalUpdate);
  std::optional<RegValue> stored = Globals->Registry.ReadValue(row.Name);
  int ignored = 0;
  // A value of another registry type is treated as missing too, even if its data looks numeric.
  if (stored && stored->Type == RegType::Sz && ParseInterval(stored->Data, ignored)) {
    return stored->Data;
  }
  Globals->WriteText(Setting::ExternalUpdate, row.Text);
  return row.Text;
}

int TZulGlobals::ExternalUpdateMs() {
  int value = 0;
  // The result can be ignored: ExternalUpdate has already swapped unusable text for the row's
  // default.
  ParseInterval(ExternalUpdate(), value);
  return value;
}

void TZulGlobals::SetExternalUpdate(const std::string& value) {
  Globals->WriteText(Setting::ExternalUpdate, value);
  // Reading back through ExternalUpdateMs keeps unusable text from the timer: abc is stored above,
  // then replaced by the default here. Without a detector that repair waits for the next read.
  if (AddressDetector) AddressDetector->ExternalIPWatcher->SetInterval(ExternalUpdateMs());
}

int32_t TZulGlobals::Adapter() {
  return ValidatedAdapter(Setting::Adapter);
}
void TZulGlobals::SetAdapter(int32_t index) {
  Globals->WriteInteger(Setting::Adapter, index);
}
int32_t TZulGlobals::ConAdapter() {
  return ValidatedAdapter(Setting::ConAdapter);
}
void TZulGlobals::SetConAdapter(int32_t index) {
  Globals->WriteInteger(Setting::ConAdapter, index);
}

// TrimLog takes negative values as 0 and multiplies by 1024, so 64 keeps the last 65536 bytes.
int32_t TZulGlobals::LogSizeLimit() {
  return Globals->ReadInteger(Setting::LogSizeLimit);
}
void TZulGlobals::SetLogSizeLimit(int32_t kilobytes) {
  Globals->WriteInteger(Setting::LogSizeLimit, kilobytes);
}

bool TZulGlobals::StayOnline() {
  return Globals->ReadBool(Setting::StayOnline);
}
void TZulGlobals::SetStayOnline(bool on) {
  Globals->WriteBool(Setting::StayOnline, on);
}

bool TZulGlobals::AllowAutodial() {
  return Globals->ReadBool(Setting::AllowAutodial);
}
void TZulGlobals::SetAllowAutodial(bool on) {
  Globals->WriteBool(Setting::AllowAutodial, on);
}

bool TZulGlobals::AllowSmoothScrolling() {
  return Globals->ReadBool(Setting::AllowSmoothScrolling);
}
void TZulGlobals::SetAllowSmoothScrolling(bool on) {
  Globals->WriteBool(Setting::AllowSmoothScrolling, on);
  if (MainWindow) MainWindow->ApplySmoothScrolling(on);
}

bool TZulGlobals::UseScheduleList() {
  return Globals->ReadBool(Setting::UseScheduleList);
}
void TZulGlobals::SetUseScheduleList(bool on) {
  Globals->WriteBool(Setting::UseScheduleList, on);
}

int32_t TZulGlobals::ZulTop() {
  return Globals->ReadInteger(Setting::ZulTop);
}
void TZulGlobals::SetZulTop(int32_t v) {
  Globals->WriteInteger(Setting::ZulTop, v);
}
int32_t TZulGlobals::ZulLeft() {
  return Globals->ReadInteger(Setting::ZulLeft);
}
void TZulGlobals::SetZulLeft(int32_t v) {
  Globals->WriteInteger(Setting::ZulLeft, v);
}
int32_t TZulGlobals::ZulWidth() {
  return Globals->ReadInteger(Setting::ZulWidth);
}
void TZulGlobals::SetZulWidth(int32_t v) {
  Globals->WriteInteger(Setting::ZulWidth, v);
}
int32_t TZulGlobals::ZulHeight() {
  return Globals->ReadInteger(Setting::ZulHeight);
}
void TZulGlobals::SetZulHeight(int32_t v) {
  Globals->WriteInteger(Setting::ZulHeight, v);
}
int32_t TZulGlobals::ZulSplitter(int32_t currentHeight) {
  return Globals->ReadInteger(Setting::ZulSplitter, currentHeight);
}
void TZulGlobals::SetZulSplitter(int32_t v) {
  Globals->WriteInteger(Setting::ZulSplitter, v);
}

// Presence alone decides; the stored value is not looked at.
bool TZulGlobals::IsRetired() {
  return Globals->Exists(Setting::Retired);
}

}  // namespace zul
