#pragma once

#include <json/value.h>

#include <string>

namespace jwapi {

// Parses a service reply; false (with `value` null) when it is not JSON.
bool ParseJsonText(const std::string& text, Json::Value& value);

// The compact form the service's multiqueries are sent in: members sorted by name, no blanks,
// a final line feed.
[[nodiscard]] std::string CompactJson(const Json::Value& value);

}  // namespace jwapi
