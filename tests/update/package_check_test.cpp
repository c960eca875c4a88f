/*
 * Checks the tests a downloaded package has to pass: a signature made with the expected key, and
 * hex digests that match the file. The first test works on strings in memory, the second on a file
 * with its signature stored beside it. Keys are generated for the test, so a second key object
 * stands for a foreign signer.
 */
#include "update/package_check.h"

#include "support/temp_dir.h"
#include "update_test_env.h"

#include <gtest/gtest.h>

#include <fstream>

namespace update {
namespace {

TEST(PackageCheck, SignaturesOfTheKeyOnly) {
  const update_test::SigningKey key;
  const update_test::SigningKey other;
  const std::string message = "<updates/>";
  std::string changed = key.Sign(message);
  // Flipping a single bit keeps the signature's length, so the refusal comes from its content and
  // not from its size.
  changed[10] ^= 0x01;
  struct Case {
    const char* what;
    std::string key;
    std::string message;
    std::string signature;
    bool valid;
  };
  // Unusable keys and a missing signature must give a plain false, just as a mismatch does.
  const Case cases[] = {
      {"good", key.public_base64(), message, key.Sign(message), true},
      {"message changed", key.public_base64(), message + " ", key.Sign(message), false},
      {"signature changed", key.public_base64(), message, changed, false},
      {"other key", other.public_base64(), message, key.Sign(message), false},
      {"empty key", "", message, key.Sign(message), false},
      {"key not base64", "!!!", message, key.Sign(message), false},
      {"key too short", "AAAA", message, key.Sign(message), false},
      {"no signature", key.public_base64(), message, "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VerifySignature(c.key, c.message, c.signature), c.valid) << c.what;
  }
}

TEST(PackageCheck, DigestsWithoutRegardToCaseAndTheSignatureBeside) {
  const testing_support::TempDir temp;
  const update_test::SigningKey key;
  const auto package = temp / "complete_1.128.mar";
  // The temporary stream closes at the end of this statement, so the bytes are on disk before the
  // file is signed and digested.
  std::ofstream(package, std::ios::binary) << "package bytes";
  update_test::SignFile(package, key);
  const auto digests = DigestFile(package);
  ASSERT_TRUE(digests);
  std::string upper_sha1 = digests->sha1;
  for (char& c : upper_sha1) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  EXPECT_TRUE(CheckPackage(package, {digests->sha1, digests->sha256, key.public_base64()}));
  // An empty expected digest is skipped, so here the upper-case SHA-1 and the signature decide.
  EXPECT_TRUE(CheckPackage(package, {upper_sha1, "", key.public_base64()}));
  EXPECT_FALSE(CheckPackage(package, {std::string(40, '0'), "", key.public_base64()}));
  EXPECT_FALSE(CheckPackage(package, {"", std::string(64, 'a'), key.public_base64()}));
  // With both digests empty the signature is still checked, and a newly made key does not fit it.
  EXPECT_FALSE(CheckPackage(package, {"", "", update_test::SigningKey().public_base64()}));
  // Two empty digests do not count as equal, so a missing value cannot pass for a match.
  EXPECT_FALSE(SameHexDigest("", ""));

  // The package itself is unchanged; without the signature file beside it the check must fail.
  std::filesystem::remove(SignaturePath(package));
  EXPECT_FALSE(CheckPackage(package, {"", "", key.public_base64()}));
  EXPECT_FALSE(CheckPackage(temp / "missing.mar", {"", "", key.public_base64()}));
}

}  // namespace
}  // namespace update
