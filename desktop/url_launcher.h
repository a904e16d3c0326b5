#pragma once

#include <functional>
#include <string>

namespace zul {

// Opens a web page or a "mailto:" link with the user's default handler (browser or mail
// program). A failure is not reported: the page simply does not open.
void OpenUrl(const std::string& url);

// Replaces the opener, for tests that only record what would open; empty restores it.
using UrlOpener = std::function<void(const std::string& url)>;
void SetUrlOpener(UrlOpener opener);

}  // namespace zul
