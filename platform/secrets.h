#pragma once

#include <string>

namespace zul {

// Sealing of stored passwords with libsodium's secretbox. The 32-byte key lives in a key file
// (mode 0600) in keyDir, the folder of the settings database of the scope in use, and is created
// on first use. The sealed form is nonce + box. A failure gives, in problem when asked for, one
// line that names the key file and the reason ("key file PATH is refused: it is a symbolic
// link"). The temporaries of a key creation that crashed are removed at the first use of a
// folder in each process.

// Seals plain; false when the key file cannot be read or made.
bool ProtectSecret(const std::string& plain, const std::string& keyDir, std::string& sealed,
                   std::string* problem = nullptr);

// Opens a sealed blob; false when the key is missing or refused, or the blob was sealed with
// another key or is damaged.
bool UnprotectSecret(const std::string& sealed, const std::string& keyDir, std::string& plain,
                     std::string* problem = nullptr);

}  // namespace zul
