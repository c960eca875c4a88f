/*
 * Hashes text with OpenSSL's one-shot EVP_Digest and spells the raw bytes out through LowerHex.
 */
#include "base/hex_digest.h"

#include <openssl/evp.h>

namespace jwbase {

namespace {

const EVP_MD* Algorithm(DigestKind kind) {
  switch (kind) {
    case DigestKind::kMd5:
      return EVP_md5();
    case DigestKind::kSha1:
      return EVP_sha1();
    case DigestKind::kSha256:
      return EVP_sha256();
  }
  return EVP_sha256();
}

}  // namespace

std::string LowerHex(const unsigned char* bytes, std::size_t size) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    // The high four bits come first: 0x3F becomes "3f".
    hex += kHex[bytes[i] >> 4];
    hex += kHex[bytes[i] & 15];
  }
  return hex;
}

std::string HexDigest(DigestKind kind, const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // Sets length to the bytes written, for example 20 for SHA-1, hence 40 digits.
  EVP_Digest(text.data(), text.size(), digest, &length, Algorithm(kind), nullptr);
  return LowerHex(digest, length);
}

}  // namespace jwbase
