/*
 * Builds the pieces of the update request URL from the stored settings; the caller appends the
 * fields to the start.
 */
#include "engine/update_request.h"

#include "engine/update_item.h"
#include "engine/zul_globals.h"
#include "foundation/globals.h"

namespace zul {

TSecret EscapedPassword() {
  return TSecret(Globals->UrlEscape(Globals->Password().Text()));
}

TSecret UpdateRequestStart() {
  TSecret url(Globals->UpdateServer() + "/zulupdate.php?username=" + Globals->Username() +
              "&pass=");
  url.Append(EscapedPassword().Text());
  return url;
}

std::string UpdateRequestField(const TUpdateItem& item) {
  return std::string(item.IsGroup ? "&g[]=" : "&h[]=") + item.Name;
}

std::string ReportedAddressField() {
  // Adapter picks the address to report, while PrepareRequest binds the connection by ConAdapter,
  // so the two can differ.
  const std::string address = ZulGlobals->LocalAddressAt(ZulGlobals->Adapter());
  return address.empty() ? std::string() : "&ip=" + address;
}

}  // namespace zul
