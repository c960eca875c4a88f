/*
 * Picks the error code out of a JSON reply and passes it to a callback.
 */
#include "app/api_error.h"

#include "base/jwapi/json_text.h"

#include <json/json.h>

namespace jwtalk {

bool CheckApiError(const std::string& text, const std::function<void(int code)>& report) {
  if (text.empty()) {
    return false;
  }
  Json::Value root;
  if (!jwapi::ParseJsonText(text, root) || !root.isObject()) {
    return false;
  }
  const Json::Value& error = root["error"];
  if (!error.isObject()) {
    return false;
  }
  const Json::Value& code = error["code"];
  // A code that is missing, a string or too large for an int counts as 0, so it is no error.
  const int value = code.isInt() ? code.asInt() : 0;
  if (value == 0) {
    return false;
  }
  if (report) {
    report(value);
  }
  return true;
}

}  // namespace jwtalk
