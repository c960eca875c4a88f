#include "base/jwapi/json_text.h"

#include <json/reader.h>
#include <json/writer.h>

#include <memory>

namespace jwapi {

bool ParseJsonText(const std::string& text, Json::Value& value) {
  value = Json::Value();
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) {
    value = Json::Value();
    return false;
  }
  return true;
}

std::string CompactJson(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value) + "\n";
}

}  // namespace jwapi
