#pragma once

// The digest of every compiled-in picture, one line each, as the pack round-trip test keeps
// them in tests/fixtures/appdata/built_in_picture_digests.txt.

#include "appdata/image_lists.h"

#include <QCryptographicHash>
#include <QImage>

#include <string>
#include <vector>

namespace appdata_test {

// "<list> <picture> <name> <width>x<height> <digest>": the list's place in AllImageLists, the
// picture's place in its list and the first 16 hex digits of the SHA-1 of its format and
// premultiplied pixels, row by row without the padding.
inline std::vector<std::string> PictureDigestLines() {
  std::vector<std::string> lines;
  const std::vector<const appdata::ImageList*> lists = appdata::AllImageLists();
  for (std::size_t l = 0; l < lists.size(); ++l) {
    for (int i = 0; i < lists[l]->GetCount(); ++i) {
      const QImage image = lists[l]->Get(i);
      QCryptographicHash hash(QCryptographicHash::Sha1);
      const int format = image.format();
      hash.addData(QByteArrayView(reinterpret_cast<const char*>(&format), sizeof format));
      for (int y = 0; y < image.height(); ++y) {
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(image.constScanLine(y)),
                                    qsizetype{4} * image.width()));
      }
      lines.push_back(std::to_string(l) + " " + std::to_string(i) + " " +
                      std::string(lists[l]->Item(i).name) + " " + std::to_string(image.width()) +
                      "x" + std::to_string(image.height()) + " " +
                      hash.result().toHex().left(16).toStdString());
    }
  }
  return lines;
}

}  // namespace appdata_test
