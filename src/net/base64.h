#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace net {

// Standard Base64 (RFC 4648) with padding.
[[nodiscard]] std::string Base64Encode(std::string_view bytes);
// Decodes padded or unpadded Base64; white space is skipped. nullopt for any other character.
[[nodiscard]] std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace net
