// Decodes arbitrary text with both entity tables. Decoding only ever shortens a text or keeps
// it (every reference is longer than what replaces it), which is checked too.

#include "base/html_entities.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto* text = reinterpret_cast<const char*>(data);
  const std::string html = jwbase::DecodeHtmlEntities(text, size);
  const std::string xml = jwbase::DecodeXmlEntities(text, size);
  if (html.size() > size || xml.size() > size) {
    std::abort();
  }
  return 0;
}
