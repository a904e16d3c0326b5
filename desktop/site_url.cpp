/*
 * Builds page addresses from the WebSite setting, read afresh on each call.
 */
#include "desktop/site_url.h"

#include "foundation/globals.h"

namespace zul {

std::string SiteUrl(const std::string& path) {
  return "http://" + Globals->WebSite() + path;
}

}  // namespace zul
