/*
 * Copies text byte by byte and replaces markup characters and whitespace controls, so multi-byte
 * UTF-8 sequences pass through unchanged.
 */
#include "social/escape_html_text.h"

namespace kerv {

std::string EscapeHtmlText(const std::string& text) {
  std::string out;
  // The reserve is only an estimate; text with many entities still grows the string.
  out.reserve(text.size() + text.size() / 8 + 16);
  for (const char c : text) {
    switch (c) {
      case '\t':
      case '\n':
      case '\v':
      case '\f':
      case '\r':
        out += ' ';
        break;
      case '"':
        out += "&quot;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace kerv
