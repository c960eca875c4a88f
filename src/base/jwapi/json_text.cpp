#include "base/jwapi/json_text.h"

#include <json/reader.h>
#include <json/writer.h>

#include <memory>

namespace jwapi {

bool ParseJsonText(const std::string& text, Json::Value& value) {
  value = Json::Value();
  Json::CharReaderBuilder builder;
  builder["stackLimit"] = kJsonNestingLimit + 1;  // the reader counts the innermost value too
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  try {
    if (reader->parse(text.data(), text.data() + text.size(), &value, &errors)) {
      return true;
    }
  } catch (const Json::Exception&) {
    // Nesting beyond the limit is thrown, not answered.
  }
  value = Json::Value();
  return false;
}

std::string CompactJson(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value) + "\n";
}

}  // namespace jwapi
