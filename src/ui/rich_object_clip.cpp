/*
 * Converts between UTF-16 strings and the low-byte-first bytes of the "wtext" format, and copies
 * the formats an object offers into Qt's mime data. The reading and writing sides must keep the
 * same byte order.
 */
#include "ui/rich_object_clip.h"

#include <QImage>
#include <QMimeData>
#include <QString>
#include <QStringList>

namespace ui {

std::u16string ObjectWText(const RichObject& object) {
  const QByteArray data = object.ClipData("wtext");
  // Halving drops an odd last byte: 5 bytes give 2 characters.
  std::u16string text(static_cast<std::size_t>(data.size()) / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto lo = static_cast<unsigned char>(data[static_cast<int>(2 * i)]);
    const auto hi = static_cast<unsigned char>(data[static_cast<int>(2 * i + 1)]);
    // Bytes 0x41 0x04 give 0x0441; the unsigned casts above keep bytes from 0x80 up from turning
    // negative.
    text[i] = static_cast<char16_t>(lo | (hi << 8));
  }
  return text;
}

QByteArray PlainTextClip(const std::u16string& text, const std::string& format) {
  if (format == "wtext") {
    QByteArray out;
    out.reserve(static_cast<int>(text.size() * 2));
    for (char16_t c : text) {
      out.append(static_cast<char>(c & 0xff));
      out.append(static_cast<char>(c >> 8));
    }
    return out;
  }
  return QString::fromStdU16String(text).toUtf8();
}

bool PutObjectOnMime(const RichObject& object, QMimeData& mime) {
  const QStringList formats =
      QString::fromStdString(object.ClipFormats()).split(u';', Qt::SkipEmptyParts);
  for (const QString& format : formats) {
    const QByteArray data = object.ClipData(format.toStdString());
    if (format == QLatin1String("wtext")) {
      mime.setText(QString::fromStdU16String(ObjectWText(object)));
    } else if (format.startsWith(QLatin1String("image/"))) {
      // Mime data has one image slot, so the last image format offered wins.
      mime.setImageData(QImage::fromData(data));
    } else {
      mime.setData(format, data);
    }
  }
  return !formats.isEmpty();
}

}  // namespace ui
