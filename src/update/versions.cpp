/*
 * Orders dotted version numbers and reads them out of package file names. VersionNumbers decides
 * what counts as a version for both uses, so a name that ParsePackageName accepts has versions
 * that can be compared. Text that does not fit gives no value or kNotComparable instead of a
 * guess.
 */
#include "update/versions.h"

#include <charconv>
#include <cstdint>
#include <vector>

namespace update {
namespace {

constexpr std::string_view kPackageExtension = ".mar";

// The numbers of a version, none when a part is empty or not decimal digits.
std::optional<std::vector<std::uint32_t>> VersionNumbers(const std::string& text) {
  std::vector<std::uint32_t> numbers;
  std::size_t begin = 0;
  while (true) {
    const std::size_t dot = text.find('.', begin);
    const std::size_t end = dot == std::string::npos ? text.size() : dot;
    // Catches an empty text as well as "1..2" and "1.", where the last part begins at the end of
    // the text.
    if (end == begin) {
      return std::nullopt;
    }
    std::uint32_t number = 0;
    const auto [stop, error] = std::from_chars(text.data() + begin, text.data() + end, number);
    // Refuses "3b1", where parsing stops early, and a part above 4294967295. Leading zeros pass,
    // so "010" is 10.
    if (error != std::errc() || stop != text.data() + end) {
      return std::nullopt;
    }
    numbers.push_back(number);
    if (dot == std::string::npos) {
      return numbers;
    }
    begin = dot + 1;
  }
}

}  // namespace

int CompareVersions(const std::string& a, const std::string& b) {
  const auto left = VersionNumbers(a);
  const auto right = VersionNumbers(b);
  if (!left || !right) {
    return kNotComparable;
  }
  const std::size_t count = std::max(left->size(), right->size());
  for (std::size_t i = 0; i < count; ++i) {
    // Missing parts count as 0, so "1.2" equals "1.2.0". Parts compare as numbers, which puts
    // "1.10" above "1.9".
    const std::uint32_t x = i < left->size() ? (*left)[i] : 0;
    const std::uint32_t y = i < right->size() ? (*right)[i] : 0;
    if (x != y) {
      return x > y ? 1 : -1;
    }
  }
  return 0;
}

std::optional<PackageName> ParsePackageName(const std::string& file_name) {
  if (file_name.size() <= kPackageExtension.size() || !file_name.ends_with(kPackageExtension)) {
    return std::nullopt;
  }
  const std::string stem = file_name.substr(0, file_name.size() - kPackageExtension.size());
  const std::size_t underscore = stem.find('_');
  if (underscore == std::string::npos) {
    return std::nullopt;
  }
  PackageName name;
  name.type = stem.substr(0, underscore);
  const std::string middle = stem.substr(underscore + 1);
  if (name.type == "complete") {
    name.to = middle;
  } else if (name.type == "partial") {
    // For "partial_1.0_1.1.mar" the middle is "1.0_1.1", which splits into from "1.0" and to
    // "1.1".
    const std::size_t split = middle.find('_');
    if (split == std::string::npos) {
      return std::nullopt;
    }
    name.from = middle.substr(0, split);
    name.to = middle.substr(split + 1);
    if (!VersionNumbers(name.from)) {
      return std::nullopt;
    }
  } else {
    return std::nullopt;
  }
  // This also refuses "complete_1.0_1.1.mar", as its to-version would contain an underscore.
  // `from` stays empty for a complete package.
  if (!VersionNumbers(name.to)) {
    return std::nullopt;
  }
  return name;
}

int ComparePackageVersions(const std::string& kept, const std::string& candidate) {
  const auto kept_name = ParsePackageName(kept);
  const auto candidate_name = ParsePackageName(candidate);
  if (!kept_name || !candidate_name) {
    return kNotComparable;
  }
  // The candidate goes first, so 1 means that it is newer than `kept`. Type and from-version play
  // no part.
  return CompareVersions(candidate_name->to, kept_name->to);
}

}  // namespace update
