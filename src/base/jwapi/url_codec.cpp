/*
 * Provides two percent-encoders that differ in approach: one escapes all but a short plain list,
 * the other escapes only a reserved list and control bytes.
 */
#include "base/jwapi/url_codec.h"

#include <string_view>

namespace jwapi {
namespace {

// The high four bits pick the first digit, the low four the second: 0x2F gives "%2F" with
// upper-case digits.
void AppendEscaped(std::string& out, unsigned char c, const char* hex) {
  out += '%';
  out += hex[c >> 4];
  out += hex[c & 15];
}

}  // namespace

std::string UrlEncodeString(const std::string& text) {
  static constexpr std::string_view kPlain = "-_.!~*'()";
  std::string out;
  out.reserve(text.size());
  for (const unsigned char c : text) {
    const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (alnum || kPlain.find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      AppendEscaped(out, c, "0123456789ABCDEF");
    }
  }
  return out;
}

std::string UrlEncodeQueryValue(const std::string& text) {
  static constexpr std::string_view kReserved = "\"`#$%&+,/:;<=>?@[\\]^{|}";
  std::string out;
  out.reserve(text.size());
  for (const unsigned char c : text) {
    // `c` must be unsigned: as negative chars, bytes from 0x80 up would pass `c <= ' '` and be
    // escaped. A space becomes "%20" here, not "+".
    if (c <= ' ' || c == 0x7f || kReserved.find(static_cast<char>(c)) != std::string_view::npos) {
      AppendEscaped(out, c, "0123456789abcdef");
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace jwapi
