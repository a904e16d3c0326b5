// libFuzzer target for the host-list text and the stored ticks, which come from the update
// server and the settings store. Built with -DZUL_FUZZ=ON and clang++; run it with a folder of
// inputs, e.g. <build>/tests/host_list_fuzz tests/fuzz/corpus/host_list.
#include "hosts/host_list.h"
#include "tests/fuzz/fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>

using zul::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto stored = zul::ParseHostList(text, zul::HostNameRule::AsStored);
  const auto shown = zul::ParseHostList(text, zul::HostNameRule::Captions);
  // The caption rule changes what rows show, never what is sent or how the text is split.
  Check(stored.size() == shown.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    Check(stored[i].Name == shown[i].Name && stored[i].IsGroup == shown[i].IsGroup);
    Check(stored[i].Members.size() == shown[i].Members.size());
    Check(stored[i].Caption == stored[i].Name);
    Check(stored[i].IsGroup || stored[i].Members == std::vector<std::string>{stored[i].Name});
  }
  const auto names = zul::SplitCheckedNames(text);
  if (text.empty() || text.back() == '|') Check(zul::JoinCheckedNames(names) == text);
  return 0;
}
