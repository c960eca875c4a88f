/*
 * Checks the page cipher from key derivation up to whole databases, against fixed hex answers, a
 * second computation of the derivation and encrypted fixture files. A passphrase goes through
 * DeriveKey, and the resulting key together with the page number decides how a page is
 * transformed. Md5 and Rc4 serve only the second computation, so it shares no code with the cipher
 * under test. Page numbers start at 1: the page at index n of a file is page n + 1.
 */
#include "db/page_cipher.h"

#include "db/hex.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <array>
#include <numeric>
#include <string>
#include <vector>

namespace {

using db::PageCipher;
using db_test::FromHex;
using db_test::Hex;

constexpr char kCommonKey[] = "q4tn_p@2!";
constexpr char kAccountsKey[] = "q4tn_p@2!_WSX&";

// An MD5 digest fills all 16 bytes, so the length that EVP_Digest reports is not looked at.
std::array<std::uint8_t, 16> Md5(const std::uint8_t* data, std::size_t size) {
  std::array<std::uint8_t, 16> out{};
  unsigned int length = 0;
  EVP_Digest(data, size, out.data(), &length, EVP_md5(), nullptr);
  return out;
}

// Plain RC4, written out here because OpenSSL's default provider no longer has it.
std::vector<std::uint8_t> Rc4(const std::uint8_t* key, std::size_t key_size,
                              std::vector<std::uint8_t> data) {
  std::array<std::uint8_t, 256> s{};
  std::iota(s.begin(), s.end(), 0);
  // Key scheduling: the key is repeated over the 256 steps, so key_size must not be zero.
  for (std::size_t i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + key[i % key_size]) & 0xff;
    std::swap(s[i], s[j]);
  }
  for (std::size_t n = 0, i = 0, j = 0; n < data.size(); ++n) {
    i = (i + 1) & 0xff;
    j = (j + s[i]) & 0xff;
    std::swap(s[i], s[j]);
    // The data is only XORed with a stream made from the key, so a second run with the same key
    // gives the input back.
    data[n] ^= s[(s[i] + s[j]) & 0xff];
  }
  return data;
}

TEST(PageCipher, DerivesTheKeysOfTheWorkedExample) {
  EXPECT_EQ(Hex(PageCipher::DeriveKey(kCommonKey)), "3929ab7c3aea9f76db0c4756815c0690");
  EXPECT_EQ(Hex(PageCipher::DeriveKey(kAccountsKey)), "4b5fadc19f2c8fad3cf5f22c7637495c");
}

// The key derivation's 20 RC4 rounds are folded into one constant stream; run them for real.
TEST(PageCipher, FoldsTheRc4RoundsExactly) {
  // These 32 bytes serve twice: whole as the input of the digest d, and as filler behind a short
  // passphrase.
  const std::vector<std::uint8_t> pad =
      FromHex("28bf4e5e4e758a4164004e56fffa01082e2e00b6d0683e802f0ca9fe6453697a");
  auto d = Md5(pad.data(), pad.size());
  // Together with the digest above this makes 51 MD5 passes.
  for (int i = 0; i < 50; ++i) {
    d = Md5(d.data(), d.size());
  }
  ASSERT_EQ(Hex(d), "5a00344f40d0a5c52b160b830e6e086e");
  for (const std::string passphrase : {"q4tn_p@2!", "another passphrase", ""}) {
    SCOPED_TRACE(passphrase);
    std::vector<std::uint8_t> u(passphrase.begin(), passphrase.end());
    // Fills the passphrase up to 32 bytes from the start of the pad; one of 18 characters takes
    // the first 14 pad bytes. A passphrase added to the list must not exceed 32 bytes, or the end
    // iterator would lie before the pad's begin.
    u.insert(u.end(), pad.begin(), pad.begin() + static_cast<long>(32 - u.size()));
    std::vector<std::uint8_t> x = u;
    // Round i uses d with each byte XORed with i, so round 0 uses d itself. No round key depends
    // on the passphrase and RC4 only XORs, which is why all 20 rounds amount to one fixed 32-byte
    // stream.
    for (std::uint8_t i = 0; i < 20; ++i) {
      std::array<std::uint8_t, 16> round_key = d;
      for (auto& b : round_key) {
        b ^= i;
      }
      x = Rc4(round_key.data(), round_key.size(), x);
    }
    if (passphrase == kCommonKey) {
      EXPECT_EQ(Hex(x), "6fce21e38c70f10f58386334895212d8cbb935c736a34fd24fb1644f09df56df");
    }
    std::vector<std::uint8_t> ux = u;
    // The final key digests 64 bytes, the padded passphrase followed by its RC4 result, and then
    // takes 50 more passes as d did.
    ux.insert(ux.end(), x.begin(), x.end());
    auto k = Md5(ux.data(), ux.size());
    for (int i = 0; i < 50; ++i) {
      k = Md5(k.data(), k.size());
    }
    EXPECT_EQ(Hex(PageCipher::DeriveKey(passphrase)), Hex(k));
  }
}

TEST(PageCipher, UsesThePassphraseUpToItsFirstNulAndAtMost32Bytes) {
  const std::string long_key = "0123456789abcdefghijklmnopqrstuvwxyzABCD";  // 40 bytes
  EXPECT_EQ(PageCipher::DeriveKey(long_key), PageCipher::DeriveKey(long_key.substr(0, 32)));
  // The 32nd byte still counts; without this check a limit below 32 would pass too.
  EXPECT_NE(PageCipher::DeriveKey(long_key.substr(0, 32)),
            PageCipher::DeriveKey(long_key.substr(0, 31)));
  // The explicit length of 14 (9 characters, the NUL and "tail") keeps the NUL and what follows it
  // in the string.
  EXPECT_EQ(PageCipher::DeriveKey(std::string("q4tn_p@2!\0tail", 14)),
            PageCipher::DeriveKey(kCommonKey));
}

TEST(PageCipher, DerivesPageKeysAndIvsOfTheWorkedExample) {
  const PageCipher::Key key = PageCipher::DeriveKey(kCommonKey);
  EXPECT_EQ(Hex(PageCipher::PageKey(key, 1)), "78f24f35ca1b60fa0a2b69a822c70554");
  EXPECT_EQ(Hex(PageCipher::PageKey(key, 2)), "88a5129d9ba04f2035aea2bd2fa9ec07");
  const char* const ivs[] = {"20d7420f9c37a35dca6fe92a1c6999a9", "b2547aac5270eef583e1d267a725d988",
                             "a58ce66f7d76cb8ce976ddb2557499de",
                             "0cc9edecee059bff06080f8961a4e1c4"};
  // The IV comes from the page number alone, without the key; page 1 is at index 0 of the list.
  for (std::uint32_t page = 1; page <= 4; ++page) {
    EXPECT_EQ(Hex(PageCipher::PageIv(page)), ivs[page - 1]) << page;
  }
}

TEST(PageCipher, TransformsPagesOfTheWorkedExample) {
  PageCipher cipher(PageCipher::DeriveKey(kCommonKey));
  struct PageCase {
    std::uint32_t page;
    const char* plain;
    const char* encrypted;
  };
  const PageCase cases[] = {{1, "53514c69746520666f726d617420330010000101004020200000000100000059",
                             "71df39c955fc53acccf8e3898b862c35d75a22ef5f4fd84874796f283a489f73"},
                            {2, "05000000560e0600000000590ffb0ff60ff10fec0fe70fe20fdd0fd80fd30fce",
                             "53f95d6c7b10312ca6e7f8d4f449970c8eeca65f2efad4b62b22df06921e6f7c"}};
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.page);
    // CBC: the first 32 bytes of a page do not depend on the rest of it.
    std::vector<std::uint8_t> bytes = FromHex(c.plain);
    // Input and output are the same buffer, so this also covers transforming in place.
    cipher.EncryptPage(c.page, bytes.data(), bytes.data(), bytes.size());
    EXPECT_EQ(Hex(bytes), c.encrypted);
    cipher.DecryptPage(c.page, bytes.data(), bytes.data(), bytes.size());
    EXPECT_EQ(Hex(bytes), c.plain);
  }
}

TEST(PageCipher, EncryptsTheFixturesPageByPage) {
  struct FixtureCase {
    const char* name;
    const char* key;
  };
  for (const FixtureCase c : {FixtureCase{"common", kCommonKey}, {"accounts", kAccountsKey}}) {
    SCOPED_TRACE(c.name);
    const std::string plain = testing_support::ReadFileBytes(
        testing_support::SharedFixturePath(std::string("aes128/") + c.name + ".plain.db"));
    const std::string encrypted = testing_support::ReadFileBytes(
        testing_support::SharedFixturePath(std::string("aes128/") + c.name + ".db"));
    constexpr std::size_t kPageSize = 1024;
    // A partial last page would be skipped by the loop below and stay plain in the comparison.
    ASSERT_EQ(plain.size() % kPageSize, 0u);
    PageCipher cipher(PageCipher::DeriveKey(c.key));
    std::string out = plain;
    for (std::size_t n = 0; n < out.size() / kPageSize; ++n) {
      auto* page = reinterpret_cast<std::uint8_t*>(out.data() + n * kPageSize);
      cipher.EncryptPage(static_cast<std::uint32_t>(n + 1), page, page, kPageSize);
    }
    // Compared as a bool, so a mismatch does not print two whole databases.
    EXPECT_TRUE(out == encrypted);
  }
}

TEST(PageCipher, DecryptsAnyRunOfBlocksFromTheBlockBefore) {
  PageCipher cipher(PageCipher::DeriveKey(kAccountsKey));
  std::vector<std::uint8_t> page(4096);
  for (std::size_t i = 0; i < page.size(); ++i) {
    // Gives neighbouring blocks different contents, so output taken from the wrong offset shows
    // up: byte 0 is 7, byte 1 is 38, and byte 9 is 286 cut to 30.
    page[i] = static_cast<std::uint8_t>(i * 31 + 7);
  }
  std::vector<std::uint8_t> encrypted(page.size());
  cipher.EncryptPage(7, page.data(), encrypted.data(), page.size());
  // The first block, the second, one in the middle and the last: 4096 bytes hold blocks 0 to 255.
  for (const std::size_t first_block : {0u, 1u, 100u, 255u}) {
    SCOPED_TRACE(first_block);
    const std::size_t offset = first_block * 16;
    std::vector<std::uint8_t> out(32);
    // CBC needs the encrypted block before the run: block 100 starts at byte 1600 and is given
    // bytes 1584 to 1599. Block 0 has none and passes null, so the page's IV has to take its
    // place. From block 255 at byte 4080 only 16 bytes are left, hence the smaller size.
    cipher.DecryptBlocks(7, first_block == 0 ? nullptr : &encrypted[offset - 16],
                         &encrypted[offset], out.data(), std::min<std::size_t>(32, 4096 - offset));
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + std::min<long>(32, 4096 - offset),
                           page.begin() + static_cast<long>(offset)));
  }
}

}  // namespace
