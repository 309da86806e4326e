// The site's secret key and what it signs: confirmation tokens and sender
// keys. The key lives in a file readable by its owner only; it is made on
// first start and never built into the program.
#ifndef KELVRANE_SITE_SECRET_H_
#define KELVRANE_SITE_SECRET_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvrane::site {

// Reads the key from `path`, or creates the file (mode 0600, 32 random
// bytes) when it does not exist. Throws std::runtime_error when the file
// cannot be read or made, or when others may read it.
std::string LoadOrCreateSecret(const std::string& path);

// HMAC-SHA-256 of `message` under `key`, as lower-case hex.
std::string HmacHex(std::string_view key, std::string_view message);

// Compares two texts in time that does not depend on where they differ.
bool SameText(std::string_view a, std::string_view b);

// The confirmation token of a submission query shown at `issued` (Unix
// seconds).
std::string ConfirmationToken(std::string_view key, std::string_view query, int64_t issued);

// A keyed hash of a client address: senders can be told apart and counted
// without their addresses being stored.
std::string SenderKey(std::string_view key, std::string_view address);

}  // namespace kelvrane::site

#endif  // KELVRANE_SITE_SECRET_H_
