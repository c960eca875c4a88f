#pragma once

#include "base/secret_string.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace contacts {

// The key the directory server encrypts the organization directory with: 32 bytes.
using DirectoryKey = std::array<uint8_t, 32>;

// The key from its setting's text, 64 hex digits; nothing for any other text.
[[nodiscard]] std::optional<DirectoryKey> DirectoryKeyFromHex(const jwbase::SecretString& hex);

// The directory's plain text: AES-256 in ECB mode, then the fill bytes dropped. The body must be
// whole 16-byte blocks, and its last byte n (1..16) must repeat in each of its last n bytes;
// nothing when it breaks either rule.
[[nodiscard]] std::optional<std::string> DecryptDirectory(const DirectoryKey& key,
                                                          std::string_view body);

}  // namespace contacts
