#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jwtalk {

// The clipboard formats of other programs that the input editor converts to text.
inline constexpr char kRichEditFormat[] = "QQ_Unicode_RichEdit_Format";
inline constexpr char kHtmlFormat[] = "HTML Format";

// The pieces of text that the other messenger's rich-edit clipboard data gives, in order: text
// elements and its built-in emoticons as their codes; pictures give nothing. The data is read up
// to its first zero byte; an element that is cut off ends the reading, the pieces before it
// stay.
[[nodiscard]] std::vector<std::u16string> ParseRichEditFormat(std::string_view data);

// The pieces of the fragment of "HTML Format" data (a line break as "\n"); nullopt when the
// fragment holds anything but text, "<br>" and file pictures. Entities are not decoded.
[[nodiscard]] std::optional<std::vector<std::u16string>> ParseHtmlFragment(std::string_view data);

}  // namespace jwtalk
