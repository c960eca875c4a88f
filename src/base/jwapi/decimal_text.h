#pragma once

#include <charconv>
#include <string_view>

namespace jwapi {

// The whole text as a decimal integer of type T; false, with `value` untouched, when it is not
// one or does not fit.
template <class T>
bool ParseDecimal(std::string_view text, T& value) {
  T parsed{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, parsed);
  if (text.empty() || error != std::errc() || stop != end) {
    return false;
  }
  value = parsed;
  return true;
}

}  // namespace jwapi
