#pragma once

#include <string>

namespace zul {

// The code with which the server retires this version of the client.
inline constexpr int kReplyRetired = 99;

// The reply code of one update-reply line, or of a whole host-list reply; -1 for none.
int ParseReplyCode(const std::string& text);

}  // namespace zul
