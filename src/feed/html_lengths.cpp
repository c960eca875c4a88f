/*
 * Turns the text of markup attributes into bounded numbers and colours. The two length parsers
 * share NumberBefore, which reads and clamps the number, and differ in how they choose the unit.
 * The colour functions preset a default that ReadHexColor overwrites only on success; the
 * background ones for tables and cells try a name first.
 */
#include "feed/html_lengths.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace jwtalk {

namespace {

constexpr size_t kMaxLengthText = 10;

// Reads the number at the start of the first `end` characters: "12px" with end 2 gives 12, "1e9"
// is cut to 16384, and text without a number gives 0.
double NumberBefore(const std::string& text, size_t end) {
  const std::string number = text.substr(0, std::min(end, kMaxLengthText));
  const double value = std::strtod(number.c_str(), nullptr);
  // NaN fails both comparisons and reads as 0.
  return value >= -kMaxMarkupLength && value <= kMaxMarkupLength
             ? value
             : (value > 0 ? kMaxMarkupLength : (value < 0 ? -kMaxMarkupLength : 0));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return c - '0';  // as the pair reader always did
}

// Leaves `color` untouched on failure; the callers rely on this for their defaults.
bool ReadHexColor(const std::string& text, QColor& color) {
  if (text.size() != 7 || text[0] != '#') {
    return false;
  }
  auto pair = [&](size_t at) {
    // The clamp matters for characters that aren't hex digits: "GG" makes 23 * 16 + 23 = 391,
    // which becomes 255.
    return std::clamp(HexDigit(text[at]) * 16 + HexDigit(text[at + 1]), 0, 255);
  };
  color = QColor(pair(1), pair(3), pair(5));
  return true;
}

// Names match exactly, case included, and `color` is set only when true is returned.
bool NamedColor(const std::string& name, bool cell, QColor& color) {
  struct Named {
    std::string_view name;
    QColor color;
  };
  static const Named kNames[] = {
      {"red", QColor(128, 0, 0)},      {"yellow", QColor(255, 255, 0)},
      {"black", QColor(0, 0, 0)},      {"white", QColor(255, 255, 255)},
      {"gray", QColor(128, 128, 128)}, {"blue", QColor(0, 0, 128)},
  };
  if (cell && name == "green") {
    color = QColor(0, 128, 0);
    return true;
  }
  for (const Named& named : kNames) {
    if (named.name == name) {
      color = named.color;
      return true;
    }
  }
  return false;
}

}  // namespace

double ParseLength(const std::string* text, LengthUnit& unit) {
  // Here `unit` keeps the caller's preset, so a caller can tell an absent length from a given one
  // by presetting kNone.
  if (text == nullptr || text->size() > kMaxLengthText) {
    return 0;
  }
  if (const size_t px = text->find("px"); px != std::string::npos) {
    unit = LengthUnit::kPixels;
    return NumberBefore(*text, px);
  }
  if (const size_t percent = text->find('%'); percent != std::string::npos) {
    // "50%" gives 50 percent with a preset of kNone, but 50 pixels with a preset of kPixels.
    if (unit != LengthUnit::kPixels) {
      unit = LengthUnit::kPercent;
    }
    return NumberBefore(*text, percent);
  }
  unit = LengthUnit::kPixels;
  return NumberBefore(*text, text->size());
}

double ParseCellLength(const std::string* text, LengthUnit& unit) {
  if (text == nullptr || text->size() > kMaxLengthText) {
    return 0;
  }
  if (const size_t px = text->find("px"); px != std::string::npos) {
    unit = LengthUnit::kPixels;
    return NumberBefore(*text, px);
  }
  if (const size_t percent = text->find('%'); percent != std::string::npos) {
    // Unlike ParseLength, a percent sign overrides the caller's preset, and a bare "120" below
    // gives 0 without a unit.
    unit = LengthUnit::kPercent;
    return NumberBefore(*text, percent);
  }
  unit = LengthUnit::kNone;
  return 0;
}

int LeadingLength(const std::string* text, int fallback) {
  if (text == nullptr || text->empty() || text->front() < '0' || text->front() > '9') {
    return fallback;
  }
  long value = 0;
  for (const char c : *text) {
    if (c < '0' || c > '9') {
      break;
    }
    // Clamping at each digit keeps a long run of digits from overflowing: "99999" reaches 16384 at
    // its last digit, and further digits leave it there. "120px" gives 120.
    value = std::min<long>(value * 10 + (c - '0'), kMaxMarkupLength);
  }
  return static_cast<int>(value);
}

QColor ParseHtmlColor(const std::string& text) {
  QColor color(0, 0, 0);
  ReadHexColor(text, color);
  return color;
}

QColor ParseHtmlBgColor(const std::string& text) {
  QColor color(255, 255, 255);
  ReadHexColor(text, color);
  return color;
}

QColor TableBgColor(const std::string& name) {
  QColor color;
  // "green" is no table name and no hex colour, so a table gets white where a cell gets green.
  return NamedColor(name, /*cell=*/false, color) ? color : ParseHtmlBgColor(name);
}

QColor CellBgColor(const std::string& name) {
  QColor color;
  return NamedColor(name, /*cell=*/true, color) ? color : ParseHtmlBgColor(name);
}

}  // namespace jwtalk
