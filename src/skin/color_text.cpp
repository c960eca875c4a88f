/*
 * Turns colours into text and back through two independent functions; alpha is neither written nor
 * read, so a translucent colour comes back opaque.
 */
#include "skin/color_text.h"

#include <cstdio>

namespace skin {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

}  // namespace

std::string FormatColorText(const QColor& color) {
  if (!color.isValid()) {
    return "#000000";
  }
  // Room for "#", six digits and the terminating null.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", color.red(), color.green(), color.blue());
  return text;
}

bool ParseColorText(std::string_view text, QColor& color) {
  if (text.empty() || text[0] != '#') {
    return false;
  }
  if (text.size() == 1) {
    color = QColor();
    return true;
  }
  if (text.size() != 7) {
    return false;
  }
  // Collected apart from color, so a bad digit in the last pair still leaves it unchanged.
  int channels[3];
  for (int i = 0; i < 3; ++i) {
    // In "#ff8000", i = 1 reads "8" and "0" at 3 and 4, giving 8 * 16 + 0 = 128.
    const int high = HexDigit(text[1 + 2 * i]);
    const int low = HexDigit(text[2 + 2 * i]);
    if (high < 0 || low < 0) {
      return false;
    }
    channels[i] = high * 16 + low;
  }
  color = QColor(channels[0], channels[1], channels[2]);
  return true;
}

}  // namespace skin
