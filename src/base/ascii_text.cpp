#include "base/ascii_text.h"

#include <algorithm>

namespace jwbase {

std::string LowerAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return text;
}

namespace {

std::string TrimOf(const std::string& text, const char* blanks) {
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) {
    return {};
  }
  const auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string TrimBlanks(const std::string& text) { return TrimOf(text, " \t\r\n"); }

std::string TrimWhiteSpace(const std::string& text) { return TrimOf(text, " \t\n\v\f\r"); }

}  // namespace jwbase
