#include "engine/update_request.h"

#include "engine/update_item.h"
#include "engine/zul_globals.h"
#include "foundation/globals.h"

namespace zul {

std::string UpdateRequestStart() {
  return Globals->UpdateServer() + "/zulupdate.php?username=" + Globals->Username() +
         "&pass=" + Globals->UrlEscape(Globals->Password());
}

std::string UpdateRequestField(const TUpdateItem& item) {
  return std::string(item.IsGroup ? "&g[]=" : "&h[]=") + item.Name;
}

std::string ReportedAddressField() {
  const int32_t adapter = ZulGlobals->Adapter();
  if (adapter == -1) return std::string();
  const std::vector<std::string>& addresses = ZulGlobals->LocalAddresses(false);
  if (adapter < 0 || static_cast<std::size_t>(adapter) >= addresses.size()) return std::string();
  return "&ip=" + addresses[adapter];
}

}  // namespace zul
