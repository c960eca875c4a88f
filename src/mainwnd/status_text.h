#pragma once

#include <string>
#include <string_view>

namespace jwtalk {

// The web addresses of a status text: a scheme of the list, all lower or all upper case, "://",
// a word character and at least one more non-blank character, up to the next white space.
inline constexpr std::string_view StatusUrlPattern =
    R"re(((https?|HTTPS?|ftp|FTP|gopher|GOPHER|telnet|TELNET|prospero|PROSPERO|wais|WAIS|nntp|NNTP){1}://\w+\S+))re";

// The length of a UTF-8 status text in characters, as the 140-character limit counts it: a web
// address counts 12, an ASCII UTF-16 unit a half, any other unit one, leading blanks nothing;
// an odd half rounds up.
[[nodiscard]] int MeasureStatusText(const std::string& text);

// The text with one blank inserted after every web address.
[[nodiscard]] std::string InsertSpaceAfterUrls(const std::string& text);

// The text without its leading blanks, line feeds, tabs and carriage returns.
[[nodiscard]] std::string TrimLeadingBlanks(const std::string& text);

}  // namespace jwtalk
