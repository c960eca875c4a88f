#pragma once

#include <string>

namespace jwtalk {

// The largest side of a picture that a message may announce: the rich text's largest object.
inline constexpr int kMaxClipSide = 3967;

// Finds `key` + "=" in `param` from `start` and copies the text up to the next "," (or the end)
// into `value`. Answers the position after the value, or -1 (value untouched) when the key is
// not there.
int FindParamValue(const std::string& param, const std::string& key, int start, std::string& value);

// The decimal value of `key` (no digits give 0), clamped into [low, high]; `next` (when given)
// gets the position after the value, or stays as it is when the key is missing.
[[nodiscard]] int ParamInt(const std::string& param, const std::string& key, int start, int low,
                           int high, int* next = nullptr);

}  // namespace jwtalk
