#pragma once

#include <string>
#include <string_view>

namespace jwbase {

// Header names, schemes and extensions in lower case (ASCII letters only).
[[nodiscard]] std::string LowerAscii(std::string text);

// Without leading and trailing blanks, tabs and line ends.
[[nodiscard]] std::string TrimBlanks(const std::string& text);
// The same part of `text`, without a copy.
[[nodiscard]] std::string_view TrimBlanksView(std::string_view text);

// Whether the two are the same but for the case of ASCII letters (header names).
[[nodiscard]] bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace jwbase
