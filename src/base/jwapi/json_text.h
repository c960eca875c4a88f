#pragma once

#include <json/value.h>

#include <string>

namespace jwapi {

// The deepest nesting of arrays and objects a reply may have; the service's go a dozen deep.
inline constexpr int kJsonNestingLimit = 64;

// Parses a service reply; false (with `value` null) when it is not JSON or nests deeper than
// kJsonNestingLimit. Throws nothing.
bool ParseJsonText(const std::string& text, Json::Value& value);

// The compact form the service's multiqueries are sent in: members sorted by name, no blanks,
// a final line feed.
[[nodiscard]] std::string CompactJson(const Json::Value& value);

}  // namespace jwapi
