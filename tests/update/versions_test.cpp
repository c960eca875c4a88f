/*
 * These table-driven tests pin down how dotted versions are ordered and how package file names are
 * split into type, source and target version. Both tables mix valid input with malformed input
 * that must be rejected rather than guessed at.
 */
#include "update/versions.h"

#include <gtest/gtest.h>

namespace update {
namespace {

TEST(Versions, CompareNumberByNumber) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  // Parts compare as numbers, so 1.99 is below 1.127 although text order says otherwise. A missing
  // trailing part counts as zero, so 1.2 equals 1.2.0.
  const Case cases[] = {
      {"1.127", "1.127", 0},
      {"1.128", "1.127", 1},
      {"1.127", "1.128", -1},
      {"1.99", "1.127", -1},  // an old package replayed is not newer
      {"1.13", "1.127", -1},
      {"2.0", "1.999", 1},
      {"1.2", "1.2.0", 0},
      {"1.2.1", "1.2", 1},
      {"", "1.127", kNotComparable},
      {"1..2", "1.2", kNotComparable},
      {"1.2a", "1.2", kNotComparable},
      {"1.-2", "1.2", kNotComparable},
      {"1.2.", "1.2", kNotComparable},
      {"99999999999.0", "1.0", kNotComparable},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
  }
}

TEST(Versions, PackageNames) {
  struct Case {
    const char* name;
    bool parses;
    const char* type;
    const char* from;
    const char* to;
  };
  // Rejected rows leave the last three pointers null through aggregate initialization.
  const Case cases[] = {
      {"complete_1.128.mar", true, "complete", "", "1.128"},
      {"partial_1.127_1.130.mar", true, "partial", "1.127", "1.130"},
      {"complete.mar", false},
      {"full_1.2.mar", false},
      {"partial_1.127.mar", false},
      {"complete_1.128.mar.part", false},  // a download still running
      {"complete_1.128.mar.sig", false},   // the signature beside a package
      {"complete_.mar", false},
      {"complete_x.mar", false},
      {"complete_1.128_1.129.mar", false},
      {"partial_a_1.130.mar", false},
  };
  for (const Case& c : cases) {
    const auto parsed = ParsePackageName(c.name);
    // A mismatch ends the test here, so the null pointers of a rejected row are never compared
    // below.
    ASSERT_EQ(parsed.has_value(), c.parses) << c.name;
    if (parsed) {
      EXPECT_EQ(parsed->type, c.type);
      EXPECT_EQ(parsed->from, c.from);
      EXPECT_EQ(parsed->to, c.to);
    }
  }
  // The sign is the reverse of CompareVersions: 1 means the second package is newer, here 1.130
  // over 1.128.
  EXPECT_EQ(ComparePackageVersions("complete_1.128.mar", "complete_1.130.mar"), 1);
  // Only the target version counts, so a complete and a partial package both leading to 1.130 tie.
  EXPECT_EQ(ComparePackageVersions("complete_1.130.mar", "partial_1.127_1.130.mar"), 0);
  EXPECT_EQ(ComparePackageVersions("complete_1.130.mar", "complete_1.99.mar"), -1);
  EXPECT_EQ(ComparePackageVersions("complete.mar", "complete_1.99.mar"), kNotComparable);
}

}  // namespace
}  // namespace update
