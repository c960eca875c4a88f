#pragma once

#include "appdata/image_lists.h"

#include <QImage>

#include <span>
#include <string_view>
#include <vector>

namespace appdata {

// Unpacks the compiled-in pixels of an image list (drawn by tools/skin-art): a qCompress stream
// holding, for each picture in list order, its width and height as 16-bit little-endian numbers
// and then its pixels as R, G, B, A bytes, not premultiplied. Answers one premultiplied picture
// per item; an item whose picture is missing or of another size than listed is transparent
// (and logged), so a stale pack never shifts the later pictures onto the wrong names.
[[nodiscard]] std::vector<QImage> ReadImagePack(std::string_view resource,
                                                std::span<const ImageItem> items);

}  // namespace appdata
