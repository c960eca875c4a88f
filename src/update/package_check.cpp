/*
 * Decides whether a downloaded file is the one that was signed, using OpenSSL for the digests and
 * for Ed25519. CheckPackage reads the signature stored beside the package, digests the package in
 * blocks, compares the digests the caller expects and finally verifies the signature. For a
 * package the signed message is its raw SHA-256 digest, so the file is never held in memory whole.
 * VerifySignature takes whatever message it is given and also serves manifests, which are signed
 * over their full text.
 */
#include "update/package_check.h"

#include "base/hex_digest.h"
#include "net/base64.h"

#include <openssl/evp.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace update {
namespace {

constexpr std::size_t kEd25519KeyBytes = 32;
constexpr std::size_t kEd25519SignatureBytes = 64;
constexpr std::size_t kReadBlock = 1 << 20;

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  // One byte more than the limit is asked for, to tell a full file from one that is too long. With
  // a limit of 64, a 64-byte file yields 64 and is returned, while a longer one yields 65 and is
  // refused.
  std::string bytes(limit + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (bytes.size() > limit) {
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

bool VerifySignature(const std::string& public_key_base64, std::string_view message,
                     std::string_view signature) {
  const auto key_bytes = net::Base64Decode(public_key_base64);
  if (!key_bytes || key_bytes->size() != kEd25519KeyBytes ||
      signature.size() != kEd25519SignatureBytes) {
    return false;
  }
  const std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_PKEY_new_raw_public_key(
      EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key_bytes->data()),
      key_bytes->size()));
  const std::unique_ptr<EVP_MD_CTX, MdCtxFree> context(EVP_MD_CTX_new());
  // Ed25519 does its own hashing, so the digest argument must be null and the message is passed in
  // a single call below.
  if (!key || !context ||
      EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
    return false;
  }
  return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                          signature.size(), reinterpret_cast<const unsigned char*>(message.data()),
                          message.size()) == 1;
}

std::optional<FileDigests> DigestFile(const std::filesystem::path& path, WithSha1 with_sha1) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  const bool want_sha1 = with_sha1 == WithSha1::kYes;
  const std::unique_ptr<EVP_MD_CTX, MdCtxFree> sha1(want_sha1 ? EVP_MD_CTX_new() : nullptr);
  const std::unique_ptr<EVP_MD_CTX, MdCtxFree> sha256(EVP_MD_CTX_new());
  if ((want_sha1 && (!sha1 || EVP_DigestInit_ex(sha1.get(), EVP_sha1(), nullptr) != 1)) ||
      !sha256 || EVP_DigestInit_ex(sha256.get(), EVP_sha256(), nullptr) != 1) {
    return std::nullopt;
  }
  std::vector<char> block(kReadBlock);
  // The last read usually comes up short and ends the loop, but its bytes are counted by gcount()
  // and digested in the same pass. An empty file gives the digest of no bytes.
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    const auto count = static_cast<std::size_t>(in.gcount());
    if (want_sha1) {
      EVP_DigestUpdate(sha1.get(), block.data(), count);
    }
    EVP_DigestUpdate(sha256.get(), block.data(), count);
  }
  // Reaching the end sets eof and fail, not bad, so this catches real read errors alone.
  if (in.bad()) {
    return std::nullopt;
  }
  FileDigests digests;
  if (want_sha1) {
    unsigned char sha1_bytes[EVP_MAX_MD_SIZE];
    unsigned int sha1_size = 0;
    EVP_DigestFinal_ex(sha1.get(), sha1_bytes, &sha1_size);
    digests.sha1 = jwbase::LowerHex(sha1_bytes, sha1_size);
  }
  unsigned char sha256_bytes[EVP_MAX_MD_SIZE];
  unsigned int sha256_size = 0;
  EVP_DigestFinal_ex(sha256.get(), sha256_bytes, &sha256_size);
  digests.sha256 = jwbase::LowerHex(sha256_bytes, sha256_size);
  // The signature covers these 32 raw bytes, not the 64 hexadecimal characters.
  digests.sha256_bytes.assign(reinterpret_cast<const char*>(sha256_bytes), sha256_size);
  return digests;
}

bool SameHexDigest(std::string_view a, std::string_view b) {
  if (a.empty() || a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Case is ignored, so "AB" matches "ab". The casts are needed because std::tolower is
    // undefined for negative char values.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The suffix is added to the full name and replaces no extension, so a ".part" file and the
// finished package have separate signature files.
std::filesystem::path SignaturePath(const std::filesystem::path& file) {
  return file.string() + std::string(kSignatureSuffix);
}

bool CheckPackage(const std::filesystem::path& package, const PackageExpectation& expectation) {
  const auto signature = ReadSmallFile(SignaturePath(package), kEd25519SignatureBytes);
  const auto digests =
      DigestFile(package, expectation.sha1.empty() ? WithSha1::kNo : WithSha1::kYes);
  if (!signature || !digests) {
    return false;
  }
  // An empty expected digest is skipped, not failed, so a caller that insists on one must test for
  // it beforehand. The signature is required in either case.
  if (!expectation.sha1.empty() && !SameHexDigest(digests->sha1, expectation.sha1)) {
    return false;
  }
  if (!expectation.sha256.empty() && !SameHexDigest(digests->sha256, expectation.sha256)) {
    return false;
  }
  return VerifySignature(expectation.public_key_base64, digests->sha256_bytes, *signature);
}

}  // namespace update
