/*
 * Turns plain UTF-8 text into QTF that reads back as that text. It walks the input by code point,
 * writes line feeds, tabs and no-break spaces as their QTF marks, and puts a grave accent before
 * ASCII characters that could start markup. Bytes that do not decode become U+FFFD one at a time.
 */
#include "ui/qtf.h"
#include "ui/utf16.h"

#include <cctype>
#include <cstring>

namespace ui {
namespace {

// Has no one-byte form, so code must be 0x80 or more. U+00E9 gives 0xC3 0xA9: the top bits 3 go in
// the lead byte, the low six bits 0x29 in the last.
void AppendCode(std::string& out, char32_t code) {
  char bytes[4];
  int n = 0;
  if (code < 0x800) {
    bytes[n++] = static_cast<char>(0xC0 | (code >> 6));
  } else if (code < 0x10000) {
    bytes[n++] = static_cast<char>(0xE0 | (code >> 12));
    bytes[n++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  } else {
    bytes[n++] = static_cast<char>(0xF0 | (code >> 18));
    bytes[n++] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    bytes[n++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  }
  bytes[n++] = static_cast<char>(0x80 | (code & 0x3F));
  out.append(bytes, static_cast<std::size_t>(n));
}

}  // namespace

std::string QtfEncode(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (std::size_t pos = 0; pos < text.size();) {
    const std::optional<char32_t> decoded = DecodeUtf8(text, pos);
    if (!decoded) {
      ++pos;
      AppendCode(out, 0xFFFD);
      continue;
    }
    const char32_t c = *decoded;
    if (c == '\n') {
      out += '&';
    } else if (c == '\t') {
      out += "-|";
    } else if (c < 32) {
      continue;  // QTF has no way to carry other control characters
    } else if (c < 128) {
      const char ascii = static_cast<char>(c);
      const bool safe = std::isalnum(static_cast<unsigned char>(ascii)) || ascii == ' ' ||
                        std::strchr(".,;!?%()/<>#", ascii) != nullptr;
      // pos is already past the colon, so text[pos] is the next character. In "a::b" only the
      // first colon is escaped, which is enough to break up the "::" that starts a table cell.
      const bool lone_colon = ascii == ':' && (pos >= text.size() || text[pos] != ':');
      if (!safe && !lone_colon) {
        out += '`';
      }
      out += ascii;
    } else if (c == 0x00A0) {
      out += '_';
    } else {
      AppendCode(out, c);
    }
  }
  return out;
}

}  // namespace ui
