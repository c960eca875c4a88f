#pragma once

// Builds GIF files byte by byte for the decoder tests and fuzz seeds: the header, extensions,
// images with LZW code lists packed the way a decoder reads them, and the trailer.

#include <cstdint>
#include <string>
#include <vector>

namespace gif_test {

class GifBuilder {
 public:
  GifBuilder(uint16_t width, uint16_t height, int global_table_bits = 2,
             const char* version = "89a") {
    bytes_ = std::string("GIF") + version;
    Word(width);
    Word(height);
    bytes_ += static_cast<char>(global_table_bits > 0 ? 0x80 | (global_table_bits - 1) : 0);
    bytes_ += '\0';  // background colour index
    bytes_ += '\0';  // pixel aspect ratio
    for (int i = 0; global_table_bits > 0 && i < (1 << global_table_bits); ++i) {
      bytes_ += static_cast<char>(i * 40);
      bytes_ += static_cast<char>(255 - i * 40);
      bytes_ += static_cast<char>(i * 10);
    }
  }

  GifBuilder& GraphicControl(int disposal, bool transparent, int delay, int index) {
    bytes_ += "\x21\xF9\x04";
    bytes_ += static_cast<char>((disposal << 2) | (transparent ? 1 : 0));
    Word(static_cast<uint16_t>(delay));
    bytes_ += static_cast<char>(index);
    bytes_ += '\0';
    return *this;
  }

  GifBuilder& Comment(const std::vector<std::string>& sub_blocks) {
    bytes_ += "\x21\xFE";
    for (const auto& block : sub_blocks) {
      bytes_ += static_cast<char>(block.size());
      bytes_ += block;
    }
    bytes_ += '\0';
    return *this;
  }

  // An image whose data are `codes` packed with the widths a decoder expects.
  GifBuilder& Image(uint16_t width, uint16_t height, int min_code_size,
                    const std::vector<int>& codes, bool interlace = false) {
    return ImageData(width, height, min_code_size, PackCodes(codes, min_code_size), interlace);
  }

  GifBuilder& ImageData(uint16_t width, uint16_t height, int min_code_size, const std::string& data,
                        bool interlace = false) {
    bytes_ += '\x2C';
    Word(0);
    Word(0);
    Word(width);
    Word(height);
    bytes_ += static_cast<char>(interlace ? 0x40 : 0);
    bytes_ += static_cast<char>(min_code_size);
    for (size_t at = 0; at < data.size(); at += 255) {
      const std::string block = data.substr(at, 255);
      bytes_ += static_cast<char>(block.size());
      bytes_ += block;
    }
    bytes_ += '\0';
    return *this;
  }

  GifBuilder& Raw(const std::string& bytes) {
    bytes_ += bytes;
    return *this;
  }

  std::string Finish() { return bytes_ + ';'; }
  const std::string& bytes() const { return bytes_; }

  // Packs LZW codes least-significant bit first, widening them exactly when the decoder's table
  // grows: one entry for every code after the first following a clear code, none once full.
  static std::string PackCodes(const std::vector<int>& codes, int min_code_size) {
    const int clear = 1 << min_code_size;
    int code_size = min_code_size + 1;
    int next = clear + 2;
    bool first = true;
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (int code : codes) {
      bits |= static_cast<uint32_t>(code) << count;
      count += code_size;
      while (count >= 8) {
        out += static_cast<char>(bits & 0xFF);
        bits >>= 8;
        count -= 8;
      }
      if (code == clear) {
        code_size = min_code_size + 1;
        next = clear + 2;
        first = true;
      } else if (first) {
        first = false;
      } else if (next < 4096) {
        ++next;
        if (next >= (1 << code_size) && code_size < 12) {
          ++code_size;
        }
      }
    }
    if (count > 0) {
      out += static_cast<char>(bits & 0xFF);
    }
    return out;
  }

 private:
  void Word(uint16_t value) {
    bytes_ += static_cast<char>(value & 0xFF);
    bytes_ += static_cast<char>(value >> 8);
  }

  std::string bytes_;
};

}  // namespace gif_test
