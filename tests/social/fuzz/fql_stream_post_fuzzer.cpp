// Arbitrary JSON rows through the stream-post and user readers, as the news-feed loader hands
// them over: parsed as every service reply is (nesting beyond the reply limit is no JSON), a
// refused conversion throws Json::LogicError (the loader drops that post), nothing else may
// happen.
#include "base/jwapi/json_text.h"
#include "social/fb_records.h"

#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <string>

// AddressSanitizer keeps the stack of every allocation and free it has not seen before, for good.
// The system's JSON library is built without frame pointers, so walking up from an allocation
// inside it reads stack words as return addresses: nearly every allocation then had a stack of
// its own: a run stored some 35,000 new stacks a second and grew without end, with no leak.
// The allocator's own frame and its caller are always true; ASAN_OPTIONS still overrides this,
// e.g. fast_unwind_on_malloc=0 to replay a finding with whole (slower) stacks.
extern "C" const char* __asan_default_options() { return "malloc_context_size=2"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Json::Value row;
  if (!jwapi::ParseJsonText(std::string(reinterpret_cast<const char*>(data), size), row)) {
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
