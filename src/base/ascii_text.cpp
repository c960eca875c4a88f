/*
 * Text helpers that work byte by byte without the locale; case folding changes only A to Z.
 */
#include "base/ascii_text.h"

#include <algorithm>

namespace jwbase {

namespace {

char LowerAsciiChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string LowerAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), LowerAsciiChar);
  return text;
}

std::string TrimBlanks(const std::string& text) { return std::string(TrimBlanksView(text)); }

std::string_view TrimBlanksView(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) {
    return {};
  }
  const auto last = text.find_last_not_of(" \t\r\n");
  // For " ab " first is 1 and last is 2, so the length is 2.
  return text.substr(first, last - first + 1);
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters from b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return LowerAsciiChar(x) == LowerAsciiChar(y);
         });
}

}  // namespace jwbase
