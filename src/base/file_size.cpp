/*
 * Turns a byte count into a short label by choosing a unit and dividing by its power of 1024.
 */
#include "base/file_size.h"

#include <cstdio>

namespace jwbase {

std::string FormatFileSize(uint64_t bytes, bool spaced) {
  const char* blank = spaced ? " " : "";
  if (bytes < 1000) {
    return std::to_string(bytes) + blank + "B";
  }
  double value = 0;
  const char* unit = "GB";
  // Units change at 1000, not 1024, of the smaller one: 1000 bytes give 0.98, printed "1.0KB".
  if (bytes < 1024000) {
    value = static_cast<double>(bytes) / 1024;
    unit = "KB";
  } else if (bytes < 1048576000) {
    value = static_cast<double>(bytes) / 1048576;
    unit = "MB";
  } else {
    value = static_cast<double>(bytes) / 1073741824;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.1f%s%s", value, blank, unit);
  return text;
}

}  // namespace jwbase
