#pragma once

#include <QColor>

#include <string>
#include <string_view>

namespace skin {

// Colour texts of skins and of the skin databases: "#" and six lower-case hexadecimal digits; no
// colour (an invalid QColor) is written as black, "#000000".
[[nodiscard]] std::string FormatColorText(const QColor& color);

// Reads a colour text: "#" alone is no colour (true, `color` invalid); "#" and six hexadecimal
// digits in either case is the colour. Anything else is false and leaves `color` as it was.
bool ParseColorText(std::string_view text, QColor& color);

}  // namespace skin
