#pragma once

#include <string>

namespace zul {

// Sealing of stored passwords with libsodium's secretbox. The 32-byte key lives in a key file
// (mode 0600) in keyDir, the folder of the settings database of the scope in use, and is created
// on first use. The sealed form is nonce + box.

// Seals plain; false when the key file cannot be read or made.
bool ProtectSecret(const std::string& plain, const std::string& keyDir, std::string& sealed);

// Opens a sealed blob; false when it was sealed with another key, is damaged or the key is
// missing.
bool UnprotectSecret(const std::string& sealed, const std::string& keyDir, std::string& plain);

}  // namespace zul
