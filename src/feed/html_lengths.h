#pragma once

#include <QColor>

#include <string>

namespace jwtalk {

// The units of a length attribute of the story markup.
enum class LengthUnit { kNone, kPixels, kPercent };

// The largest length the markup may ask for; longer values are cut to it.
inline constexpr int kMaxMarkupLength = 16384;

// A length of a picture, font, layer or margin: "px" means pixels; "%" means percent unless
// the caller preset `unit` to pixels; neither means pixels. Absent, longer than 10 characters
// or without a number: 0. The value is clamped to ±kMaxMarkupLength.
[[nodiscard]] double ParseLength(const std::string* text, LengthUnit& unit);
// A cell's width or height: "px" pixels, else "%" percent, else no unit and 0.
[[nodiscard]] double ParseCellLength(const std::string* text, LengthUnit& unit);
// The leading integer of a text (any suffix ignored), clamped to 0..kMaxMarkupLength;
// `fallback` when the text is absent or starts with no digit.
[[nodiscard]] int LeadingLength(const std::string* text, int fallback);

// "#rrggbb" (exactly seven characters); anything else black, or white for a background.
[[nodiscard]] QColor ParseHtmlColor(const std::string& text);
[[nodiscard]] QColor ParseHtmlBgColor(const std::string& text);
// A table's or a cell's background by name ("red", "yellow", ...; "green" only for a cell),
// else as ParseHtmlBgColor.
[[nodiscard]] QColor TableBgColor(const std::string& name);
[[nodiscard]] QColor CellBgColor(const std::string& name);

}  // namespace jwtalk
