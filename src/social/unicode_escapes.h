#pragma once

#include <string>
#include <string_view>

namespace jwtalk {

// Appends `input` to `output` with each backslash, "u" and four hexadecimal digits turned into
// the UTF-8 form of that UTF-16 unit; two escapes that form a surrogate pair become their one
// character, a lone surrogate becomes U+FFFD. Every other byte is copied, a backslash that starts
// no such escape too. The notification titles that this decodes go into raw QTF text, so control
// characters (below 0x20, however they came) are dropped from what is appended.
void DecodeUnicodeEscapes(std::string_view input, std::string& output);

}  // namespace jwtalk
