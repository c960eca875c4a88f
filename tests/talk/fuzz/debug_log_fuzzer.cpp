// The stream logger reads whatever a server sends: arbitrary bytes, split anywhere, must
// neither crash it nor let a masked text through. The first byte picks the chunk size.
#include "net/logging.h"
#include "talk/debug_log.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  static const bool configured = [] {
    net::Log::SetMinSeverity(net::LogSeverity::kVerbose);  // format every line
    net::Log::SetSink([](net::LogSeverity, std::string_view) {});
    return true;
  }();
  (void)configured;
  jwtalk::DebugLog log;
  const std::size_t chunk = 1 + data[0] % 64;
  const auto* bytes = reinterpret_cast<const char*>(data + 1);
  const std::size_t len = size - 1;
  for (std::size_t at = 0; at < len; at += chunk) {
    const int piece = static_cast<int>(std::min(chunk, len - at));
    if (data[0] & 0x80) {
      log.OnInput(bytes + at, piece);
    } else {
      log.OnOutput(bytes + at, piece);
    }
  }
  return 0;
}
