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
  const std::string address = ZulGlobals->LocalAddressAt(ZulGlobals->Adapter());
  return address.empty() ? std::string() : "&ip=" + address;
}

}  // namespace zul
