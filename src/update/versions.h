#pragma once

#include <optional>
#include <string>

namespace update {

// Answer of the comparisons below when a text is not a version.
inline constexpr int kNotComparable = -2;

// Compares two versions made of dot-separated decimal numbers ("1.127"), number by number, so
// that 1.127 is newer than 1.99; a missing number counts as 0 (1.2 equals 1.2.0). 0 when equal,
// 1 when `a` is newer, -1 when `b` is; kNotComparable when either is not such a version.
[[nodiscard]] int CompareVersions(const std::string& a, const std::string& b);

// The parts of a package file name: "complete_" + to + ".mar" or
// "partial_" + from + "_" + to + ".mar".
struct PackageName {
  std::string type;  // "complete" or "partial"
  std::string from;  // empty for a complete package
  std::string to;
};

// The parts of a package file name; none when the name is not one of the two forms, does not
// end in ".mar" (a download in progress or a signature beside it) or holds a text that is not
// a version.
[[nodiscard]] std::optional<PackageName> ParsePackageName(const std::string& file_name);

// 1 when the candidate's to-version is newer than the kept one's, 0 when equal, -1 when older;
// kNotComparable when either name does not parse.
[[nodiscard]] int ComparePackageVersions(const std::string& kept, const std::string& candidate);

}  // namespace update
