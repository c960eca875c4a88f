/*
 * Checks FormatInt64 at zero, at a value beyond 32 bits and at both limits, where the minimum has
 * no positive counterpart in int64_t.
 */
#include "social/format_int64.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(FormatInt64, WritesEveryValueInDecimal) {
  const std::pair<int64_t, const char*> kCases[] = {
      {0, "0"},
      {-1, "-1"},
      {5000000000, "5000000000"},
      {std::numeric_limits<int64_t>::max(), "9223372036854775807"},
      {std::numeric_limits<int64_t>::min(), "-9223372036854775808"}};
  for (const auto& [value, text] : kCases) {
    EXPECT_EQ(jwtalk::FormatInt64(value), text);
  }
}

}  // namespace
