#pragma once

#include <QSize>

#include <string>

namespace skin {

// The size a BMP, JPEG (JFIF or Exif), GIF or PNG file claims in its header, read without
// decoding. False when the header is not one of these (or the file is too short to hold it).
bool ReadImageHeaderSize(const std::string& path, int& width, int& height);

// The size of the picture in a file: its header's claim where it is recognised, else what Qt's
// readers say without decoding, else the decoded size. (0, 0) when there is no file or nothing
// can measure it.
[[nodiscard]] QSize GetImageFileSize(const std::string& path);

}  // namespace skin
