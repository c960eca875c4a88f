// Feeds arbitrary bytes to the GIF decoder as a file and walks its frames twice round: no input
// may crash it, overrun a buffer or loop for ever.

#include "base/gif_decoder.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/zarn-gif-fuzz-" + std::to_string(::getpid()) + ".gif";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return 0;
  }
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  jwbase::GifDecoder decoder;
  if (decoder.Open(path)) {
    for (int i = 0; i < 2 * decoder.GetFrameCount() + 1; ++i) {
      const jwbase::GifFrame* frame = decoder.GetFrame(i);
      const size_t area = frame != nullptr ? size_t{frame->width} * frame->height : 0;
      if (area > 0) {
        volatile uint8_t last = frame->pixels[area - 1];  // the whole buffer is there
        (void)last;
      }
    }
  }
  return 0;
}
