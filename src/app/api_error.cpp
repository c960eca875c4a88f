#include "app/api_error.h"

#include <json/json.h>

#include <memory>

namespace jwtalk {

bool CheckApiError(const std::string& text, const std::function<void(int code)>& report) {
  if (text.empty()) {
    return false;
  }
  Json::CharReaderBuilder builder;
  builder["collectComments"] = true;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  if (!reader->parse(text.data(), text.data() + text.size(), &root, nullptr) || !root.isObject()) {
    return false;
  }
  const Json::Value& error = root["error"];
  if (!error.isObject()) {
    return false;
  }
  const Json::Value& code = error["code"];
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
