#pragma once

#include <string>

namespace jwbase {

// Header names, schemes and extensions in lower case (ASCII letters only).
[[nodiscard]] std::string LowerAscii(std::string text);

// Without leading and trailing blanks, tabs and line ends.
[[nodiscard]] std::string TrimBlanks(const std::string& text);

}  // namespace jwbase
