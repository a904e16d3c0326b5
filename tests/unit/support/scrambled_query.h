#pragma once

#include <string>

namespace zul::test {

// The query of a URL in the scrambled "request=" form, as the update server reads it (the
// settings object must exist: the key comes from it); a URL without that form is returned
// marked "(not scrambled) ".
std::string ScrambledQuery(const std::string& url);

}  // namespace zul::test
