// The two foreign clipboard formats of the input editor on arbitrary bytes: both readers must
// stop at the end of the data, never crash, hang or read past it.

#include "chat/chat_paste_formats.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly `size` bytes, so that any read past the end is caught.
  const std::string input(reinterpret_cast<const char*>(data), size);
  (void)jwtalk::ParseRichEditFormat(input);
  (void)jwtalk::ParseHtmlFragment(input);
  return 0;
}
