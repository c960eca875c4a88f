/*
 * Finds a picture's pixel size with as little reading as possible. The header bytes of BMP, JPEG,
 * GIF and PNG files are tried first, then the size QImageReader reports, and last a full decode.
 * If none of them gives a size, the result is 0 by 0.
 */
#include "skin/palette/image_file_size.h"

#include <QImage>
#include <QImageReader>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace skin {
namespace {

uint32_t BigEndian16(const uint8_t* at) { return (at[0] << 8) | at[1]; }
// Each byte is widened before its shift, because a high byte shifted by 24 could overflow int. The
// bytes 00 00 02 80 give 640.
uint32_t BigEndian32(const uint8_t* at) {
  return (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) | at[3];
}
// Assembled unsigned and cast last, so FF FF FF FF gives -1.
int32_t LittleEndian32(const uint8_t* at) {
  return static_cast<int32_t>(uint32_t{at[0]} | (uint32_t{at[1]} << 8) | (uint32_t{at[2]} << 16) |
                              (uint32_t{at[3]} << 24));
}
uint32_t LittleEndian16(const uint8_t* at) { return at[0] | (at[1] << 8); }

// A plain range test would not do: C4 (Huffman tables) and CC (arithmetic coding) lie among the
// frame markers.
bool IsStartOfFrame(uint8_t marker) {
  switch (marker) {
    case 0xC0:
    case 0xC1:
    case 0xC2:
    case 0xC3:
    case 0xC9:
    case 0xCA:
    case 0xCB:
      return true;
    default:
      return false;
  }
}

// Walks the JPEG segments from offset 2 to a start-of-frame segment; the size is read from the
// last 12-byte window reached.
void ReadJpegSize(std::ifstream& file, uint64_t length, int& width, int& height) {
  std::array<uint8_t, 12> window{};
  uint64_t position = 2;
  file.seekg(static_cast<std::streamoff>(position));
  file.read(reinterpret_cast<char*>(window.data()), window.size());
  while (file && !IsStartOfFrame(window[1])) {
    // A segment's length counts its own two bytes but not the marker's two, hence the + 2: a
    // length of 16 at offset 2 leads to 20. Even a length of 0 moves forward, so the loop ends.
    const uint64_t next = position + BigEndian16(&window[2]) + 2;
    if (next + 12 > length) {
      break;
    }
    std::array<uint8_t, 12> read{};
    file.seekg(static_cast<std::streamoff>(next));
    if (!file.read(reinterpret_cast<char*>(read.data()), read.size())) {
      break;
    }
    position = next;
    window = read;
    if (window[0] != 0xFF) {
      break;
    }
  }
  // In a frame segment the marker, length and precision take five bytes; height comes next, before
  // width.
  height = static_cast<int>(BigEndian16(&window[5]));
  width = static_cast<int>(BigEndian16(&window[7]));
}

}  // namespace

bool ReadImageHeaderSize(const std::string& path, int& width, int& height) {
  std::ifstream file(path, std::ios::binary);
  std::error_code error;
  const uint64_t length = std::filesystem::file_size(path, error);
  // 24 bytes are enough for the PNG height at offsets 20 to 23; BMP needs two more and checks for
  // them itself.
  if (!file || error || length < 24) {
    return false;
  }
  std::array<uint8_t, 26> head{};
  file.read(reinterpret_cast<char*>(head.data()), std::min<uint64_t>(length, head.size()));
  if (head[0] == 'B' && head[1] == 'M') {
    if (length < 26) {
      return false;  // the height would lie past the end of the file
    }
    // BMP sizes are signed: a top-down bitmap stores a negative height, which is passed on with
    // its sign.
    width = LittleEndian32(&head[18]);
    height = LittleEndian32(&head[22]);
    return true;
  }
  // A JPEG that opens with another segment matches nothing here and is left to QImageReader.
  if (head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF &&
      ((head[3] == 0xE0 && std::memcmp(&head[6], "JFIF", 4) == 0) ||
       (head[3] == 0xE1 && std::memcmp(&head[6], "Exif", 4) == 0))) {
    file.clear();
    ReadJpegSize(file, length, width, height);
    return true;
  }
  if (std::memcmp(head.data(), "GIF", 3) == 0) {
    width = static_cast<int>(LittleEndian16(&head[6]));
    height = static_cast<int>(LittleEndian16(&head[8]));
    return true;
  }
  if (std::memcmp(head.data(), "\x89PNG\r\n\x1a\n", 8) == 0 &&
      std::memcmp(&head[12], "IHDR", 4) == 0) {
    // Beyond INT32_MAX a claim stays huge rather than turning negative.
    width = static_cast<int>(std::min<uint32_t>(BigEndian32(&head[16]), INT32_MAX));
    height = static_cast<int>(std::min<uint32_t>(BigEndian32(&head[20]), INT32_MAX));
    return true;
  }
  return false;
}

QSize GetImageFileSize(const std::string& path) {
  std::error_code error;
  // The error_code overload does not throw, so a missing path or a directory simply gives 0 by 0.
  if (!std::filesystem::is_regular_file(path, error)) {
    return QSize(0, 0);
  }
  int width = 0;
  int height = 0;
  if (ReadImageHeaderSize(path, width, height)) {
    return QSize(width, height);
  }
  QImageReader reader(QString::fromStdString(path));
  if (const QSize size = reader.size(); size.width() > 0 && size.height() > 0) {
    return size;
  }
  // The costliest step, reached only when neither the header nor the reader gave a usable size.
  const QImage decoded = reader.read();
  return decoded.isNull() ? QSize(0, 0) : decoded.size();
}

}  // namespace skin
