/*
 * Turns a passphrase into a 16-byte key and encrypts or decrypts database pages with AES-128-CBC,
 * keeping their size. DeriveKey runs once per passphrase; after that, each page operation hashes
 * the key with the page number into a page key and, unless the caller supplies the preceding
 * ciphertext block, computes the IV from the page number. Data written as one page number
 * therefore cannot be read back as another. A PageCipher reuses its two OpenSSL contexts from call
 * to call, so one object must not be used by two threads at once.
 */
#include "db/page_cipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace db {
namespace {

// The padding string that fills a passphrase shorter than 32 bytes.
constexpr std::array<std::uint8_t, 32> kPad = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// The 20 RC4 rounds of the derivation are keyed by the MD5 chain of the padding alone (its
// "owner password" is always empty), so together they XOR the padded passphrase with this one
// key stream; the tests recompute it from the rounds.
constexpr std::array<std::uint8_t, 32> kRc4RoundsStream = {
    0x1e, 0xfa, 0x55, 0x8d, 0xd3, 0x00, 0xb1, 0x3d, 0x79, 0x10, 0xdc, 0x7a, 0xd7, 0x1c, 0x67, 0x52,
    0x8a, 0xdd, 0x35, 0x89, 0x60, 0x5c, 0xb5, 0xd3, 0x47, 0x9f, 0x4a, 0x4f, 0xbf, 0x0f, 0x3e, 0xe1};

// Equals the length of kPad, so passphrase and padding together always fill 32 bytes. This limit,
// the round count and the salt determine the stored bytes: changing one makes existing databases
// unreadable.
constexpr std::size_t kMaxPassphraseBytes = 32;
constexpr int kExtraMd5Rounds = 50;
constexpr std::array<std::uint8_t, 4> kPageKeySalt = {0x73, 0x41, 0x6C, 0x54};  // "sAlT"

struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// Fetched once: implicit fetching on every page would cost a provider lookup per call.
const EVP_MD* Md5() {
  // Kept for the life of the process. A failed fetch is kept too: the null stays in the static,
  // and every later call throws.
  static EVP_MD* const md = EVP_MD_fetch(nullptr, "MD5", nullptr);
  if (md == nullptr) {
    throw std::runtime_error("OpenSSL offers no MD5");
  }
  return md;
}

const EVP_CIPHER* Aes128Cbc() {
  static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
  if (cipher == nullptr) {
    throw std::runtime_error("OpenSSL offers no AES-128-CBC");
  }
  return cipher;
}

using Digest = std::array<std::uint8_t, 16>;

// The init call resets the context, so one context can serve any number of digests in turn. The
// result goes to a local, so `data` may be an earlier digest that the caller then overwrites.
Digest Md5Of(EVP_MD_CTX* ctx, const std::uint8_t* data, std::size_t size) {
  Digest out{};
  unsigned int length = 0;
  if (EVP_DigestInit_ex2(ctx, Md5(), nullptr) != 1 || EVP_DigestUpdate(ctx, data, size) != 1 ||
      EVP_DigestFinal_ex(ctx, out.data(), &length) != 1) {
    throw std::runtime_error("MD5 failed");
  }
  return out;
}

// Makes 51 MD5 passes in all: one over the input, then 50 over the 16 bytes of the digest before.
Digest Md5ThenRepeat(EVP_MD_CTX* ctx, const std::uint8_t* data, std::size_t size) {
  Digest d = Md5Of(ctx, data, size);
  for (int i = 0; i < kExtraMd5Rounds; ++i) {
    d = Md5Of(ctx, d.data(), d.size());
  }
  return d;
}

// Shifts instead of copying memory, so the byte order does not depend on the host: 0x01020304
// becomes 04 03 02 01.
void PutLittleEndian32(std::uint32_t value, std::uint8_t* out) {
  for (int i = 0; i < 4; ++i) {
    out[i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

MdCtx NewMdCtx() {
  MdCtx ctx(EVP_MD_CTX_new());
  if (!ctx) {
    throw std::bad_alloc();
  }
  return ctx;
}

// The hashed 24 bytes are the key (0-15), the page number in little-endian (16-19) and the salt
// (20-23). For page 1 the last eight are 01 00 00 00 73 41 6C 54.
PageCipher::Key PageKeyWith(EVP_MD_CTX* ctx, const PageCipher::Key& key, std::uint32_t page) {
  std::array<std::uint8_t, 24> input{};
  std::copy(key.begin(), key.end(), input.begin());
  PutLittleEndian32(page, input.data() + 16);
  std::copy(kPageKeySalt.begin(), kPageKeySalt.end(), input.begin() + 20);
  const PageCipher::Key page_key = Md5Of(ctx, input.data(), input.size());
  OPENSSL_cleanse(input.data(), input.size());
  return page_key;
}

PageCipher::Iv PageIvWith(EVP_MD_CTX* ctx, std::uint32_t page) {
  // L'Ecuyer's generator by Schrage's method, seeded with N + 1 as the codec's signed int.
  constexpr std::int64_t kModulus = 2147483399;
  constexpr std::int64_t kQuotient = 52774;
  constexpr std::int64_t kMultiplier = 40692;
  constexpr std::int64_t kRemainder = 3791;
  // The cast comes after the unsigned addition, so large page numbers wrap as a 32-bit int would:
  // page 0x7FFFFFFF seeds with -2147483648.
  std::int64_t z = static_cast<std::int32_t>(page + 1);
  std::array<std::uint8_t, 16> seed{};
  for (int i = 0; i < 4; ++i) {
    // Computes kMultiplier * z mod kModulus in two small parts. Page 1 starts at z = 2: q is 0 and
    // z becomes 81384. Next q is 1, and 40692 * 28610 - 3791 gives 1164194329.
    const std::int64_t q = z / kQuotient;
    z = kMultiplier * (z - kQuotient * q) - kRemainder * q;
    if (z < 0) {
      // One addition is enough to return to the range. For z = 52774, q is 1 and the rest 0, so z
      // is -3791 and becomes 2147479608.
      z += kModulus;
    }
    PutLittleEndian32(static_cast<std::uint32_t>(z), seed.data() + 4 * i);
  }
  return Md5Of(ctx, seed.data(), seed.size());
}

}  // namespace

// NewMdCtx throws by itself when allocation fails; a null cipher context is caught in the
// PageCipher constructor.
struct PageCipher::OpenSslContexts {
  MdCtx md{NewMdCtx()};
  CipherCtx cipher{EVP_CIPHER_CTX_new()};
};

PageCipher::Key PageCipher::DeriveKey(std::string_view passphrase) {
  // Without a NUL, find gives npos and the minimum falls to 32. "abc" keeps 3 bytes and takes the
  // first 29 of kPad; an empty passphrase takes all 32.
  passphrase = passphrase.substr(0, std::min(passphrase.find('\0'), kMaxPassphraseBytes));
  std::array<std::uint8_t, 64> u_and_x{};  // U, then X = U XOR the RC4 rounds' stream
  std::copy(passphrase.begin(), passphrase.end(), u_and_x.begin());
  std::copy_n(kPad.begin(), kPad.size() - passphrase.size(), u_and_x.begin() + passphrase.size());
  for (std::size_t i = 0; i < 32; ++i) {
    u_and_x[32 + i] = u_and_x[i] ^ kRc4RoundsStream[i];
  }
  const MdCtx ctx = NewMdCtx();
  const Key key = Md5ThenRepeat(ctx.get(), u_and_x.data(), u_and_x.size());
  OPENSSL_cleanse(u_and_x.data(), u_and_x.size());
  return key;
}

// Allocates a digest context for this one call; Transform goes to PageKeyWith directly with the
// context it already holds.
PageCipher::Key PageCipher::PageKey(const Key& key, std::uint32_t page) {
  return PageKeyWith(NewMdCtx().get(), key, page);
}

PageCipher::Iv PageCipher::PageIv(std::uint32_t page) { return PageIvWith(NewMdCtx().get(), page); }

PageCipher::PageCipher(const Key& key) : key_(key), contexts_(std::make_unique<OpenSslContexts>()) {
  if (!contexts_->cipher) {
    throw std::bad_alloc();
  }
}

// Defined here because destroying `contexts_` needs the complete OpenSslContexts type.
PageCipher::~PageCipher() { OPENSSL_cleanse(key_.data(), key_.size()); }

void PageCipher::EncryptPage(std::uint32_t page, const std::uint8_t* in, std::uint8_t* out,
                             std::size_t size) {
  const Iv iv = PageIvWith(contexts_->md.get(), page);
  Transform(/*encrypt=*/true, page, iv.data(), in, out, size);
}

void PageCipher::DecryptPage(std::uint32_t page, const std::uint8_t* in, std::uint8_t* out,
                             std::size_t size) {
  DecryptBlocks(page, /*previous=*/nullptr, in, out, size);
}

// In CBC a block depends only on the ciphertext block before it, so part of a page can be
// decrypted alone. To start at byte 16, pass bytes 0-15 as `previous`, still encrypted; null means
// that `in` starts at the beginning of the page.
void PageCipher::DecryptBlocks(std::uint32_t page, const std::uint8_t* previous,
                               const std::uint8_t* in, std::uint8_t* out, std::size_t size) {
  Iv iv{};
  if (previous != nullptr) {
    std::memcpy(iv.data(), previous, iv.size());  // copied first: `out` may overwrite it
  } else {
    iv = PageIvWith(contexts_->md.get(), page);
  }
  Transform(/*encrypt=*/false, page, iv.data(), in, out, size);
}

void PageCipher::Transform(bool encrypt, std::uint32_t page, const std::uint8_t* iv,
                           const std::uint8_t* in, std::uint8_t* out, std::size_t size) {
  // Padding is off, so there is nothing to fill a partial block: 4096 bytes are 256 blocks, while
  // 4100 are refused.
  if (size % kBlockSize != 0) {
    throw std::invalid_argument("page data is not a whole number of AES blocks");
  }
  Key page_key = PageKeyWith(contexts_->md.get(), key_, page);
  EVP_CIPHER_CTX* ctx = contexts_->cipher.get();
  int written = 0;
  // The init call also drops the chaining state of the previous page. With padding off, the update
  // call delivers every block at once, even when decrypting, so no final call follows. The result
  // is held in `ok` so that the page key is wiped before a throw.
  const bool ok =
      EVP_CipherInit_ex2(ctx, Aes128Cbc(), page_key.data(), iv, encrypt ? 1 : 0, nullptr) == 1 &&
      EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
      EVP_CipherUpdate(ctx, out, &written, in, static_cast<int>(size)) == 1 &&
      static_cast<std::size_t>(written) == size;
  OPENSSL_cleanse(page_key.data(), page_key.size());
  if (!ok) {
    throw std::runtime_error("AES-128-CBC failed");
  }
}

}  // namespace db
