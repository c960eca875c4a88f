/*
 * Checks both directions of the Base64 code on known pairs and how far the decoder tolerates
 * irregular input.
 */
#include "net/base64.h"

#include <gtest/gtest.h>

namespace {

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
  struct Vector {
    std::string plain;
    const char* encoded;
  };
  // The length 11 is passed because the text starts with a NUL byte, where a plain literal would
  // end.
  const Vector kVectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foobar", "Zm9vYmFy"},
      {std::string("\0ann\0secret", 11), "AGFubgBzZWNyZXQ="},
      {"\xff\xfe\xfd", "//79"},
  };
  for (const auto& v : kVectors) {
    SCOPED_TRACE(v.encoded);
    EXPECT_EQ(net::Base64Encode(v.plain), v.encoded);
    EXPECT_EQ(net::Base64Decode(v.encoded), v.plain);
  }
}

// Missing padding is accepted, but text after padding is refused.
TEST(Base64, SkipsWhiteSpaceAndRefusesForeignCharacters) {
  EXPECT_EQ(net::Base64Decode("Zm9v\r\nYmFy"), "foobar");
  EXPECT_EQ(net::Base64Decode("Zm9vYmFy"), "foobar");
  EXPECT_EQ(net::Base64Decode("Zg"), "f");
  EXPECT_FALSE(net::Base64Decode("Zm9v!"));
  EXPECT_FALSE(net::Base64Decode("Zg==Zg=="));
}

}  // namespace
