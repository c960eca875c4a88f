/*
 * Compares SHA-1 digests of texts with known values, and digests of files with those of the same
 * bytes in memory.
 */
#include "base/sha1.h"

#include "support/fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

TEST(Sha1HexDigest, MatchesThePublishedVectors) {
  struct Case {
    std::string text;
    const char* digest;
  };
  // The 56-letter text leaves no room for the padding and length in its 64-byte block, so a second
  // one is needed.
  const Case cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    EXPECT_EQ(jwbase::Sha1HexDigest(c.text), c.digest);
  }
}

TEST(Sha1FileHexDigest, HashesTheWholeFileAcrossBlocksAndIsEmptyForAMissingOne) {
  testing_support::TempDir dir;
  // 8209 bytes, so reading in blocks of 4096 ends with a partial one.
  const std::string bytes(4096 * 2 + 17, 'a');
  testing_support::WriteFileBytes(dir / "blocks.bin", bytes);
  EXPECT_EQ(jwbase::Sha1FileHexDigest((dir / "blocks.bin").string()), jwbase::Sha1HexDigest(bytes));
  EXPECT_EQ(jwbase::Sha1FileHexDigest((dir / "missing.bin").string()), "");
}

}  // namespace
