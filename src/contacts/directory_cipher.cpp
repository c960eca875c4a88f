/*
 * Turns a key's hex text into its 32 bytes and decrypts a directory body with such a key. Both
 * functions answer an empty optional for input they refuse, so a caller gets a complete result or
 * nothing. Neither keeps state between calls.
 */
#include "contacts/directory_cipher.h"

#include "net/hex_digit.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <memory>

namespace contacts {

namespace {

constexpr std::size_t kBlock = 16;

struct CipherFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

}  // namespace

std::optional<DirectoryKey> DirectoryKeyFromHex(const jwbase::SecretString& hex) {
  const std::string& text = hex.Reveal();
  DirectoryKey key{};
  if (text.size() != 2 * key.size()) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < key.size(); ++i) {
    const int high = net::HexDigitValue(text[2 * i]);
    const int low = net::HexDigitValue(text[2 * i + 1]);
    if (high < 0 || low < 0) {
      // The bytes decoded before the bad digit are part of a key, so they are wiped before
      // returning.
      OPENSSL_cleanse(key.data(), key.size());
      return std::nullopt;
    }
    key[i] = static_cast<uint8_t>(high * 16 + low);
  }
  return key;
}

std::optional<std::string> DecryptDirectory(const DirectoryKey& key, std::string_view body) {
  // An empty body is refused too, since back() below needs at least one byte.
  if (body.empty() || body.size() % kBlock != 0) {
    return std::nullopt;
  }
  const std::unique_ptr<EVP_CIPHER_CTX, CipherFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_ecb(), nullptr, key.data(), nullptr) != 1) {
    return std::nullopt;
  }
  // The fill rule is checked here, not by OpenSSL, so that every break of it is the same
  // refusal.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  std::string plain(body.size(), '\0');
  int written = 0;
  if (EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &written,
                        reinterpret_cast<const unsigned char*>(body.data()),
                        static_cast<int>(body.size())) != 1 ||
      static_cast<std::size_t>(written) != body.size()) {
    return std::nullopt;
  }
  const auto fill = static_cast<unsigned char>(plain.back());
  if (fill < 1 || fill > kBlock) {
    return std::nullopt;
  }
  // A 32-byte text ending in byte 5 must hold 5 at indexes 27 to 31 and keeps 27 bytes. With fill
  // 16 on a 16-byte body the result is an empty string, which still counts as success.
  for (std::size_t i = plain.size() - fill; i < plain.size(); ++i) {
    if (static_cast<unsigned char>(plain[i]) != fill) {
      return std::nullopt;
    }
  }
  plain.resize(plain.size() - fill);
  return plain;
}

}  // namespace contacts
