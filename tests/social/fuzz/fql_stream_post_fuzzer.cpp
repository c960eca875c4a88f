// Arbitrary JSON rows through the stream-post and user readers, as the news-feed loader hands
// them over: a refused conversion throws Json::LogicError (the loader drops that post), nothing
// else may happen.
#include "social/fb_records.h"
#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  const char* text = reinterpret_cast<const char*>(data);
  Json::Value row;
  std::string errors;
  try {
    // The reader throws rather than answering false for nesting beyond its stack limit.
    if (!reader->parse(text, text + size, &row, &errors)) {
      return 0;
    }
  } catch (const Json::Exception&) {
    return 0;
  }
  try {
    kerv::FBStreamPost post;
    post.Read(row);
  } catch (const Json::LogicError&) {
  }
  try {
    kerv::FBUserRecord user;
    kerv::FBUserRecord::Read(row, user, size % 2 == 0);
  } catch (const Json::LogicError&) {
  }
  return 0;
}
