#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ui {

// The two conversions between UTF-8 (std::string, the non-UI code) and UTF-16 (what the system
// counts in "UTF-16 units"). Lengths, not terminators, are passed, so embedded NULs survive.
// Malformed input never fails: an invalid UTF-8 sequence and a lone surrogate each become
// U+FFFD, as the system's own converters do.
bool Utf8ToWide(const char* data, int length, std::u16string& out);  // always true
[[nodiscard]] std::u16string Utf8ToWide(std::string_view text);
[[nodiscard]] std::string WideToUtf8(std::u16string_view text);

// Decodes the UTF-8 character at `pos` (1 to 4 bytes) and moves `pos` past it; nullopt, with
// `pos` unchanged, for a malformed, overlong or truncated sequence or an encoded surrogate.
[[nodiscard]] std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& pos);

// Number of UTF-16 units of the UTF-8 text (a character above U+FFFF counts two).
[[nodiscard]] std::size_t Utf16Length(std::string_view utf8);

// The first `max_units` UTF-16 units of the text; a surrogate pair that the cut would split is
// left out whole, so the result is always valid UTF-16.
[[nodiscard]] std::u16string Utf16Left(std::u16string_view text, std::size_t max_units);

}  // namespace ui
