/*
 * Decodes picture bodies within fixed bounds and raises the image readers' shared allocation
 * limit. The checks run from cheap to costly: byte count, size in the header, then the decode
 * itself, and a refusal at any of them returns a null image with no delivered size.
 */
#include "photo/picture_decode.h"

#include "base/photo_downloader.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

namespace jwtalk {

DecodedPicture DecodePicture(const std::string& body) {
  DecodedPicture picture;
  if (body.empty() || body.size() > jwbase::PhotoDownloader::kMaxPhotoBytes) {
    return picture;
  }
  // The bytes aren't copied; `body` outlives the buffer and reader, which are local.
  QByteArray bytes = QByteArray::fromRawData(body.data(), static_cast<qsizetype>(body.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize size = reader.size();  // from the header; nothing is decoded yet
  if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide) {
    return picture;
  }
  QSize target = size;
  // 8000 by 6000 is 48 million pixels, so one halving to 4000 by 3000 is enough.
  while (int64_t{target.width()} * target.height() > kMaxStoredPixels) {
    target = QSize(target.width() / 2, target.height() / 2);
  }
  if (target != size) {
    reader.setScaledSize(target);
  }
  if (!reader.read(&picture.image)) {
    picture.image = QImage();
    return picture;
  }
  picture.delivered = size;
  return picture;
}

void RaiseDecodeLimit() {
  const int limit = QImageReader::allocationLimit();  // 0: no limit at all
  if (limit != 0 && limit < kDecodeLimitMiB) {
    QImageReader::setAllocationLimit(kDecodeLimitMiB);
  }
}

}  // namespace jwtalk
