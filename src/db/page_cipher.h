#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace db {

// The AES-128 page transform of the encrypted databases: a 16-byte key derived from the
// passphrase, and per page N a key and an IV derived from it, AES-128-CBC over the whole page
// without padding. The format has no salt, so the same passphrase and page always give the same
// bytes; files written by the older program and by this one are interchangeable.
//
// Threads: a PageCipher keeps OpenSSL contexts, so each thread (each open file) uses its own.
class PageCipher {
 public:
  using Key = std::array<std::uint8_t, 16>;
  using Iv = std::array<std::uint8_t, 16>;
  static constexpr std::size_t kBlockSize = 16;

  // The passphrase's bytes up to the first NUL, at most 32 of them, give the key.
  [[nodiscard]] static Key DeriveKey(std::string_view passphrase);
  [[nodiscard]] static Key PageKey(const Key& key, std::uint32_t page);
  [[nodiscard]] static Iv PageIv(std::uint32_t page);

  explicit PageCipher(const Key& key);
  ~PageCipher();
  PageCipher(const PageCipher&) = delete;
  PageCipher& operator=(const PageCipher&) = delete;

  [[nodiscard]] const Key& key() const { return key_; }

  // `size` is a multiple of 16; `in` and `out` may be the same buffer.
  void EncryptPage(std::uint32_t page, const std::uint8_t* in, std::uint8_t* out, std::size_t size);
  void DecryptPage(std::uint32_t page, const std::uint8_t* in, std::uint8_t* out, std::size_t size);
  // Decrypts whole blocks from the middle of page `page`: `previous` is the ciphertext block
  // before `in` on the page, or null when `in` starts the page. CBC needs nothing else, so a
  // read of a few bytes does not need the whole page.
  void DecryptBlocks(std::uint32_t page, const std::uint8_t* previous, const std::uint8_t* in,
                     std::uint8_t* out, std::size_t size);

 private:
  void Transform(bool encrypt, std::uint32_t page, const std::uint8_t* iv, const std::uint8_t* in,
                 std::uint8_t* out, std::size_t size);

  struct OpenSslContexts;
  Key key_;
  std::unique_ptr<OpenSslContexts> contexts_;
};

}  // namespace db
