#include "appdata/image_pack.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtDebug>

#include <cstring>

namespace appdata {
namespace {

QImage Transparent(const ImageItem& item) {
  QImage image(item.width, item.height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

int ReadSide(const QByteArray& data, qsizetype at) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData() + at);
  return bytes[0] | (bytes[1] << 8);
}

}  // namespace

std::vector<QImage> ReadImagePack(std::string_view resource, std::span<const ImageItem> items) {
  QFile file(QString::fromUtf8(resource.data(), static_cast<qsizetype>(resource.size())));
  const QByteArray data =
      file.open(QIODevice::ReadOnly) ? qUncompress(file.readAll()) : QByteArray();
  if (data.isEmpty()) {
    qWarning() << "image pack" << file.fileName() << "cannot be read";
  }
  std::vector<QImage> images;
  images.reserve(items.size());
  qsizetype at = 0;
  bool in_step = !data.isEmpty();
  for (const ImageItem& item : items) {
    if (in_step && at + 4 <= data.size()) {
      const int width = ReadSide(data, at);
      const int height = ReadSide(data, at + 2);
      const qsizetype length = qsizetype{4} * width * height;
      in_step = width == item.width && height == item.height && at + 4 + length <= data.size();
      if (in_step) {
        QImage straight(width, height, QImage::Format_RGBA8888);
        for (int y = 0; y < height; ++y) {
          std::memcpy(straight.scanLine(y), data.constData() + at + 4 + qsizetype{4} * width * y,
                      static_cast<size_t>(4 * width));
        }
        images.push_back(straight.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        at += 4 + length;
        continue;
      }
      qWarning() << "image pack" << file.fileName() << "does not match its list at"
                 << QString::fromUtf8(item.name.data(), static_cast<qsizetype>(item.name.size()));
    }
    in_step = false;
    images.push_back(Transparent(item));
  }
  return images;
}

}  // namespace appdata
