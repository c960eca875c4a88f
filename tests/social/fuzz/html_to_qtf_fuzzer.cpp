// Arbitrary HTML fragments through the conversion to QTF: no crash, and a failed parse writes
// nothing.
#include "social/qtf_escape.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const jwtalk::QtfEscape escape;
  std::ostringstream out;
  if (!escape.HtmlToQtf(reinterpret_cast<const char*>(data), size, out) && !out.str().empty()) {
    std::abort();
  }
  return 0;
}
