/*
 * Turns a picture file chosen by the user into a skin's parts. ReadPictureFile goes from the
 * cheapest check to the dearest, file size, header size, then decoding, and yields either the
 * picture with its colour and title or a message to show. The two encoders then make the stored
 * bytes from the decoded picture; nothing is shared between calls.
 */
#include "skin/palette/picture_import.h"

#include "ctrls/colorize.h"
#include "skin/palette/image_file_size.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QString>

#include <filesystem>

namespace skin {
namespace {

constexpr int kDominantColorSide = 500;

std::string Encode(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The quality of 90 is for JPEG; -1 leaves PNG at Qt's default.
  image.save(&buffer, format, format[0] == 'J' ? 90 : -1);
  return bytes.toStdString();
}

}  // namespace

std::string PictureTitle(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  // "cat.2.png" gives "cat", a name without a dot stays whole (find gives npos), and ".png" gives
  // an empty title.
  return name.substr(0, name.find('.'));
}

std::variant<ImportedPicture, std::string> ReadPictureFile(const std::string& path) {
  std::error_code error;
  const auto bytes = std::filesystem::file_size(path, error);
  // A file whose size cannot be read is not refused here; the decoding below decides about it.
  if (!error && bytes > static_cast<uintmax_t>(kMaxImportFileBytes)) {
    return std::string(kPictureTooLarge);
  }
  const QSize size = GetImageFileSize(path);
  // An unmeasurable picture comes back as (0, 0), passes this test and is left to the decoder.
  if (size.width() > kMaxImportSide || size.height() > kMaxImportSide) {
    return std::string(kPictureTooLarge);
  }
  QImageReader reader(QString::fromStdString(path));
  reader.setDecideFormatFromContent(true);  // whatever the file's extension says
  QImage picture = reader.read();
  if (picture.isNull() || picture.width() == 0 || picture.height() == 0) {
    return std::string(kPictureDamaged);
  }
  ImportedPicture imported;
  imported.color = ctrls::FitDominantColor(picture, kDominantColorSide);
  imported.title = PictureTitle(path);
  // Moved last, because the dominant colour is taken from the picture first.
  imported.picture = std::move(picture);
  return imported;
}

std::string EncodeStoredPicture(const QImage& picture) {
  QImage stored = picture;
  // Only ever scales down: 4096 × 1024 becomes 2048 × 512, while a smaller picture keeps its size.
  if (stored.width() > kStoredPictureSide || stored.height() > kStoredPictureSide) {
    stored = stored.scaled(kStoredPictureSide, kStoredPictureSide, Qt::KeepAspectRatio,
                           Qt::SmoothTransformation);
  }
  return Encode(stored, stored.hasAlphaChannel() ? "PNG" : "JPG");
}

std::string EncodeThumbnail(const QImage& picture) {
  // Scaled to cover the thumbnail, then cropped around the centre: 100 × 100 becomes 38 × 38, and
  // the copy starts at x = (38 - 33) / 2 = 2, y = 0.
  const QImage cover = picture.scaled(kThumbnailWidth, kThumbnailHeight,
                                      Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  const QImage thumbnail =
      cover.copy((cover.width() - kThumbnailWidth) / 2, (cover.height() - kThumbnailHeight) / 2,
                 kThumbnailWidth, kThumbnailHeight);
  return Encode(thumbnail, "PNG");
}

}  // namespace skin
