#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace net {

// The whole of text as a decimal number of type T: nullopt for an empty text, a sign where T
// has none, any other character, or a value out of T's range.
template <typename T>
[[nodiscard]] std::optional<T> ParseDecimal(std::string_view text) {
  T value{};
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) {
    return std::nullopt;
  }
  return value;
}

}  // namespace net
