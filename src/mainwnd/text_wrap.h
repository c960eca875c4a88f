#pragma once

#include <string>

namespace jwtalk {

// A status text for a narrow label: HTML entities decoded, every line feed two blanks, and a
// line break after every 30 UTF-16 units (one earlier where the cut would split a surrogate
// pair). No break follows the last piece.
[[nodiscard]] std::string WrapTextLines(const std::string& text);

}  // namespace jwtalk
