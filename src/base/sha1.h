#pragma once

#include <string>

namespace jwbase {

// 40 lower-case hexadecimal digits of the SHA-1 digest of the text's bytes.
[[nodiscard]] std::string Sha1HexDigest(const std::string& text);

// The same for a file's bytes (UTF-8 path), read in blocks of 4096 bytes. Empty when the file
// cannot be opened; a read error in the middle ends the input there.
[[nodiscard]] std::string Sha1FileHexDigest(const std::string& path);

}  // namespace jwbase
