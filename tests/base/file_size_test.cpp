/*
 * Checks how byte counts become size text, with and without a space before the unit.
 */
#include "base/file_size.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace jwbase {
namespace {

TEST(FormatFileSize, PicksTheUnitAtEachBoundaryWithOneDecimal) {
  struct Case {
    uint64_t bytes;
    bool spaced;
    const char* text;
  };
  // Units change at 1000 but divide by 1024: 1023999 / 1024 is 999.999, shown as 1000.0 KB, while
  // 1024000 bytes are 0.977 MB, shown as 1.0 MB.
  constexpr Case kCases[] = {
      {0, true, "0 B"},
      {999, true, "999 B"},
      {999, false, "999B"},
      {1000, true, "1.0 KB"},  // 1000 bytes are no longer plain bytes
      {1500, true, "1.5 KB"},
      {2048, false, "2.0KB"},
      {1023999, true, "1000.0 KB"},
      {1024000, true, "1.0 MB"},
      {2097152, true, "2.0 MB"},
      {1048575999, true, "1000.0 MB"},
      {1048576000, true, "1.0 GB"},
      {(1ull << 32) - 1, true, "4.0 GB"},
      {1ull << 32, true, "4.0 GB"},
      {5ull << 40, true, "5120.0 GB"},  // past 4 GiB nothing wraps
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(FormatFileSize(c.bytes, c.spaced), c.text);
  }
}

}  // namespace
}  // namespace jwbase
