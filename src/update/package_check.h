#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace update {

// The file beside a manifest or package that holds its detached signature.
inline constexpr std::string_view kSignatureSuffix = ".sig";

// True when `signature` (64 bytes) is the Ed25519 signature of `message` by the key whose
// 32 bytes `public_key_base64` encodes. False for an empty or malformed key.
[[nodiscard]] bool VerifySignature(const std::string& public_key_base64, std::string_view message,
                                   std::string_view signature);

// The SHA-256 of a file and, when asked, its SHA-1, read once; none when it cannot be read
// whole. The SHA-1 costs as much again, so only a check that compares it asks for it.
struct FileDigests {
  std::string sha1;    // lower-case hexadecimal; empty when not asked for
  std::string sha256;  // lower-case hexadecimal
  std::string sha256_bytes;
};
enum class WithSha1 : bool { kNo, kYes };
[[nodiscard]] std::optional<FileDigests> DigestFile(const std::filesystem::path& path,
                                                    WithSha1 sha1 = WithSha1::kYes);

// Hexadecimal digests compared without regard to case; an empty one never matches.
[[nodiscard]] bool SameHexDigest(std::string_view a, std::string_view b);

// What a package must match. A package is signed over its SHA-256 (the 32 bytes), so that it is
// read once whatever its size.
struct PackageExpectation {
  std::string sha1;    // empty: not checked
  std::string sha256;  // empty: not checked
  std::string public_key_base64;
};

// True when the package's digests match and its signature file (`package` + ".sig") holds the
// key's signature of its SHA-256.
[[nodiscard]] bool CheckPackage(const std::filesystem::path& package,
                                const PackageExpectation& expectation);

// The path of the signature file of `file`.
[[nodiscard]] std::filesystem::path SignaturePath(const std::filesystem::path& file);

}  // namespace update
