#pragma once

#include <cstdint>
#include <string>

namespace jwtalk {

// The decimal form of `value`, the most negative value included.
[[nodiscard]] std::string FormatInt64(int64_t value);

}  // namespace jwtalk
