#pragma once

#include "appdata/image_lists.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <span>
#include <string_view>
#include <vector>

namespace appdata {

// The compiled-in pixels of an image list (drawn by tools/skin-art), read one picture at a
// time. A pack is "PIX1", its count of pictures and an index of one record per picture (width,
// height, offset and length of its entry), then the entries: each picture's R, G, B, A bytes,
// not premultiplied, in a qCompress stream of its own. All numbers are little-endian but the
// stream's own length prefix. The pack is read whole when opened (it is small: the pixels stay
// compressed); each picture is unpacked only when decoded.
class ImagePack {
 public:
  // Opens the pack at `path` (a compiled-in resource or a file) for the pictures of `items`. A
  // pack that cannot be read, or whose index does not hold, answers transparent pictures.
  ImagePack(std::string_view path, std::span<const ImageItem> items);

  // Unpacks picture `index` of the list, premultiplied. A picture whose entry is missing, is of
  // another size than listed or does not unpack to exactly its pixels is transparent, and
  // logged: a stale or damaged pack never gives a picture of the wrong size or of another name.
  [[nodiscard]] QImage Decode(int index) const;

 private:
  struct Entry {
    int width = 0;
    int height = 0;
    qsizetype offset = 0;
    qsizetype length = 0;
  };

  QString path_;
  std::span<const ImageItem> items_;
  QByteArray bytes_;
  std::vector<Entry> entries_;  // empty when the pack or its index could not be read
};

}  // namespace appdata
