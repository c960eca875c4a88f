#pragma once

#include <cstddef>
#include <string>

namespace jwbase {

enum class DigestKind { kMd5, kSha1, kSha256 };

// The bytes as lower-case hexadecimal digits, two a byte.
[[nodiscard]] std::string LowerHex(const unsigned char* bytes, std::size_t size);

// The digest of the text's bytes as lower-case hexadecimal digits.
[[nodiscard]] std::string HexDigest(DigestKind kind, const std::string& text);

}  // namespace jwbase
