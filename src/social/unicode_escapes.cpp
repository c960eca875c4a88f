/*
 * Scans the text from left to right and asks at each position whether a whole escape starts there;
 * where none does, one byte is handled and the scan moves on by one. A decoded unit passes the
 * surrogate checks before it is encoded as UTF-8, so the encoder is never handed half a pair. No
 * state is kept between calls: a pair split over two inputs is not joined.
 */
#include "social/unicode_escapes.h"

#include <cstdint>
#include <optional>

namespace jwtalk {
namespace {

constexpr size_t kEscapeLength = 6;  // backslash, "u", four digits
constexpr char32_t kReplacement = 0xFFFD;

std::optional<char16_t> EscapeAt(std::string_view text, size_t pos) {
  // The length test comes first, so the reads after it stay inside the text.
  if (pos + kEscapeLength > text.size() || text[pos] != '\\' || text[pos + 1] != 'u') {
    return std::nullopt;
  }
  uint32_t unit = 0;
  for (size_t i = pos + 2; i < pos + kEscapeLength; ++i) {
    const char c = text[i];
    uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;  // not an escape: copied as it stands
    }
    unit = unit * 16 + digit;
  }
  return static_cast<char16_t>(unit);
}

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x20) {
    return;  // a control character: it could end the raw text it is shown in
  }
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

void DecodeUnicodeEscapes(std::string_view input, std::string& output) {
  size_t pos = 0;
  while (pos < input.size()) {
    const std::optional<char16_t> unit = EscapeAt(input, pos);
    if (!unit) {
      // The cast keeps UTF-8 bytes from 0x80 up where char is signed; as negative values they
      // would be dropped.
      if (static_cast<unsigned char>(input[pos]) >= 0x20) {
        output += input[pos];
      }
      ++pos;
      continue;
    }
    pos += kEscapeLength;
    char32_t c = *unit;
    if (IsHighSurrogate(c)) {
      const std::optional<char16_t> low = EscapeAt(input, pos);
      if (low && IsLowSurrogate(*low)) {
        // Example: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (*low - 0xDC00);
        pos += kEscapeLength;
      } else {
        // Only the first escape has been passed, so whatever follows it is read afresh in the next
        // round.
        c = kReplacement;
      }
    } else if (IsLowSurrogate(c)) {
      c = kReplacement;
    }
    AppendUtf8(c, output);
  }
}

}  // namespace jwtalk
