#pragma once

#include <string>

namespace zul {

// A page of the service web site: "http://" + the WebSite setting + path (which starts with "/").
std::string SiteUrl(const std::string& path);

}  // namespace zul
