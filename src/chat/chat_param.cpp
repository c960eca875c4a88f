/*
 * Reads single values out of a flat "key=value,key=value" text; ParamInt builds on FindParamValue,
 * and the position both hand back lets a caller go on behind the value just read.
 */
#include "chat/chat_param.h"

#include <algorithm>
#include <cstdint>

namespace jwtalk {

int FindParamValue(const std::string& param, const std::string& key, int start,
                   std::string& value) {
  if (start < 0 || static_cast<std::size_t>(start) > param.size()) {
    return -1;
  }
  const std::size_t found = param.find(key + "=", static_cast<std::size_t>(start));
  if (found == std::string::npos) {
    return -1;
  }
  const std::size_t begin = found + key.size() + 1;
  // npos is the largest size_t, so the minimum turns a missing comma into the end of the text. In
  // "w=12,h=5" the key "w" gives begin 2 and end 4.
  const std::size_t end = std::min(param.find(',', begin), param.size());
  value = param.substr(begin, end - begin);
  return static_cast<int>(end);
}

int ParamInt(const std::string& param, const std::string& key, int start, int low, int high,
             int* next) {
  std::string text;
  const int after = FindParamValue(param, key, start, text);
  if (after < 0) {
    // A missing key counts as 0 and is clamped too: with low 1 the answer is 1.
    return std::clamp(0, low, high);
  }
  if (next != nullptr) {
    *next = after;
  }
  // Leading digits only, with an optional sign; saturates instead of overflowing.
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative || (!text.empty() && text[0] == '+')) {
    i = 1;
  }
  int64_t number = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    number = std::min<int64_t>(number * 10 + (text[i] - '0'), INT32_MAX);
  }
  if (negative) {
    number = -number;
  }
  return static_cast<int>(std::clamp<int64_t>(number, low, high));
}

}  // namespace jwtalk
