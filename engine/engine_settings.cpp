#include "engine/zul_globals.h"

#include "engine/address_detection.h"
#include "engine/main_window.h"
#include "foundation/constants.h"
#include "foundation/globals.h"

#include <charconv>

namespace zul {
namespace {

constexpr const char* kDefaultExternalUpdate = "1800000";

TRegistry& Reg() {
  return Globals->Registry;
}

// ExternalUpdate holds decimal text; anything else (no digits, a sign, a number past the range
// of an interval) counts as missing.
bool ParseInterval(const std::string& text, int& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && text.front() != '-';
}

// An index into LocalAddresses(), reset to -1 (and written back) when it no longer matches one.
int32_t ValidatedAdapter(const char* name) {
  int32_t index = Globals->ReadIntegerDefault(name, -1, true);
  const auto count = static_cast<int32_t>(ZulGlobals->LocalAddresses(false).size());
  if (index >= -1 && index < count) return index;
  Reg().WriteInteger(name, -1);
  return -1;
}

}  // namespace

std::string TZulGlobals::ExternalUpdate() {
  std::optional<RegValue> stored = Reg().ReadValue("ExternalUpdate");
  int ignored = 0;
  if (stored && stored->Type == RegType::Sz && ParseInterval(stored->Data, ignored)) {
    return stored->Data;
  }
  Reg().WriteString("ExternalUpdate", kDefaultExternalUpdate);
  return kDefaultExternalUpdate;
}

int TZulGlobals::ExternalUpdateMs() {
  int value = 0;
  ParseInterval(ExternalUpdate(), value);
  return value;
}

void TZulGlobals::SetExternalUpdate(const std::string& value) {
  Reg().WriteString("ExternalUpdate", value);
  if (AddressDetector) AddressDetector->ExternalIPWatcher->SetInterval(ExternalUpdateMs());
}

int32_t TZulGlobals::Adapter() {
  return ValidatedAdapter("Adapter");
}
void TZulGlobals::SetAdapter(int32_t index) {
  Reg().WriteInteger("Adapter", index);
}
int32_t TZulGlobals::ConAdapter() {
  return ValidatedAdapter("ConAdapter");
}
void TZulGlobals::SetConAdapter(int32_t index) {
  Reg().WriteInteger("ConAdapter", index);
}

int32_t TZulGlobals::LogSizeLimit() {
  return Globals->ReadIntegerDefault("LogSizeLimit", 100, true);
}
void TZulGlobals::SetLogSizeLimit(int32_t kilobytes) {
  Reg().WriteInteger("LogSizeLimit", kilobytes);
}

bool TZulGlobals::StayOnline() {
  return Globals->ReadBoolDefault("StayOnline", false, false);
}
void TZulGlobals::SetStayOnline(bool on) {
  Reg().WriteBool("StayOnline", on);
}

bool TZulGlobals::AllowAutodial() {
  return Globals->ReadBoolDefault("AllowAutodial", false, false);
}
void TZulGlobals::SetAllowAutodial(bool on) {
  Reg().WriteBool("AllowAutodial", on);
}

bool TZulGlobals::AllowSmoothScrolling() {
  return Globals->ReadBoolDefault("AllowSmoothScrolling", true, false);
}
void TZulGlobals::SetAllowSmoothScrolling(bool on) {
  Reg().WriteBool("AllowSmoothScrolling", on);
  if (MainWindow) MainWindow->ApplySmoothScrolling(on);
}

bool TZulGlobals::UseScheduleList() {
  return Globals->ReadBoolDefault("UseScheduleList", false, true);
}
void TZulGlobals::SetUseScheduleList(bool on) {
  Reg().WriteBool("UseScheduleList", on);
}

int32_t TZulGlobals::ZulTop() {
  return Globals->ReadIntegerDefault("ZulTop", 0, false);
}
void TZulGlobals::SetZulTop(int32_t v) {
  Reg().WriteInteger("ZulTop", v);
}
int32_t TZulGlobals::ZulLeft() {
  return Globals->ReadIntegerDefault("ZulLeft", 0, false);
}
void TZulGlobals::SetZulLeft(int32_t v) {
  Reg().WriteInteger("ZulLeft", v);
}
int32_t TZulGlobals::ZulWidth() {
  return Globals->ReadIntegerDefault("ZulWidth", 0, false);
}
void TZulGlobals::SetZulWidth(int32_t v) {
  Reg().WriteInteger("ZulWidth", v);
}
int32_t TZulGlobals::ZulHeight() {
  return Globals->ReadIntegerDefault("ZulHeight", 0, false);
}
void TZulGlobals::SetZulHeight(int32_t v) {
  Reg().WriteInteger("ZulHeight", v);
}
int32_t TZulGlobals::ZulSplitter(int32_t currentHeight) {
  return Globals->ReadIntegerDefault("ZulSplitter", currentHeight, false);
}
void TZulGlobals::SetZulSplitter(int32_t v) {
  Reg().WriteInteger("ZulSplitter", v);
}

bool TZulGlobals::IsRetired() {
  return Reg().ValueExists(kRetirementMarker);
}

}  // namespace zul
