/*
 * Turns bytes into lower-case hexadecimal SHA-1 text. A string is hashed in one call to the shared
 * digest helper, while a file goes through a streaming context block by block, so its size does
 * not affect memory use.
 */
#include "base/sha1.h"

#include "base/hex_digest.h"

#include <openssl/evp.h>

#include <fstream>
#include <memory>

namespace jwbase {
namespace {

struct EvpMdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using EvpMdCtx = std::unique_ptr<EVP_MD_CTX, EvpMdCtxFree>;

// Feeds SHA-1 through OpenSSL; Update may be called any number of times before HexDigest.
class Sha1 {
 public:
  Sha1() : ctx_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(ctx_.get(), EVP_sha1(), nullptr); }
  void Update(const void* data, size_t size) { EVP_DigestUpdate(ctx_.get(), data, size); }
  std::string HexDigest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(ctx_.get(), digest, &size);
    return LowerHex(digest, size);
  }

 private:
  EvpMdCtx ctx_;
};

}  // namespace

std::string Sha1HexDigest(const std::string& text) { return HexDigest(DigestKind::kSha1, text); }

std::string Sha1FileHexDigest(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return {};
  }
  Sha1 sha1;
  char block[4096];
  // The last read normally comes up short and fails the stream, yet its bytes count: 5000 bytes
  // arrive as 4096 and then 904.
  while (file) {
    file.read(block, sizeof(block));
    sha1.Update(block, static_cast<size_t>(file.gcount()));
  }
  return sha1.HexDigest();
}

}  // namespace jwbase
