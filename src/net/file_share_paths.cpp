/*
 * Checks names and paths before they reach the file system, and makes numbered names and
 * percent-encoded segments. IsSafeSegment is the one rule behind SafeItemName and
 * SafeRelativePath, which differ in what they do with separators: the first cuts everything up to
 * the last one, the second splits at "/" and refuses a backslash.
 */
#include "net/file_share_paths.h"

#include "net/hex_digit.h"

namespace net {
namespace {

bool HasControl(std::string_view text) {
  // Read as unsigned, so that UTF-8 bytes from 0x80 up do not count as below 0x20.
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) {
      return true;
    }
  }
  return false;
}

bool IsSafeSegment(std::string_view segment) {
  return !segment.empty() && segment != "." && segment != ".." && !HasControl(segment) &&
         segment.find('\\') == std::string_view::npos;
}

}  // namespace

std::optional<std::string> SafeItemName(std::string_view name) {
  // "C:\docs\a.txt" gives "a.txt", while "docs/" leaves an empty part, which is refused below.
  const auto cut = name.find_last_of("/\\:");
  const std::string_view last = cut == std::string_view::npos ? name : name.substr(cut + 1);
  if (!IsSafeSegment(last)) {
    return std::nullopt;
  }
  return std::string(last);
}

std::optional<std::vector<std::string>> SafeRelativePath(std::string_view path) {
  if (path.find('\\') != std::string_view::npos) {
    return std::nullopt;
  }
  std::vector<std::string> segments;
  std::size_t start = 0;
  while (true) {
    const auto slash = path.find('/', start);
    const auto segment =
        path.substr(start, slash == std::string_view::npos ? slash : slash - start);
    // A trailing or doubled "/" also gives an empty segment, so "a/" and "a//b" are refused, as is
    // an empty path.
    if (!IsSafeSegment(segment)) {
      return std::nullopt;  // also an absolute path: its first segment is empty
    }
    segments.emplace_back(segment);
    if (slash == std::string_view::npos) {
      return segments;
    }
    start = slash + 1;
  }
}

std::string JoinPath(const std::vector<std::string>& segments) {
  std::string joined;
  for (const auto& segment : segments) {
    if (!joined.empty()) {
      joined += '/';
    }
    joined += segment;
  }
  return joined;
}

std::string NumberedName(std::string_view name, int n) {
  if (n == 0) {
    return std::string(name);
  }
  auto dot = name.rfind('.');
  if (dot == 0 || dot == std::string_view::npos) {
    // With the dot at the end the extension below is empty. Otherwise the last dot counts:
    // "a.tar.gz" and 1 give "a.tar-1.gz".
    dot = name.size();
  }
  std::string numbered(name.substr(0, dot));
  numbered += '-';
  numbered += std::to_string(n);
  numbered += name.substr(dot);
  return numbered;
}

std::string PercentEncodeSegment(std::string_view segment) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : segment) {
    // The ranges are written out because isalnum depends on the locale.
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0xf];
    }
  }
  return encoded;
}

std::optional<std::string> PercentDecode(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded += text[i];
      continue;
    }
    // Both digits must exist: "%4" has size 2 and fails at i = 0, while "%41" passes and gives 4 *
    // 16 + 1 = 65, "A".
    if (i + 2 >= text.size()) {
      return std::nullopt;
    }
    const int high = HexDigitValue(text[i + 1]);
    const int low = HexDigitValue(text[i + 2]);
    if (high < 0 || low < 0) {
      return std::nullopt;
    }
    decoded += static_cast<char>(high * 16 + low);
    // Skips the two digits; the loop's own step skips the "%".
    i += 2;
  }
  return decoded;
}

}  // namespace net
