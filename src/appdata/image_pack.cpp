/*
 * Loads a pack of compressed pictures and decodes single pictures from it. The constructor reads
 * the whole file and its table of records; Decode later takes one record by index, checks it
 * against the list's own item and unpacks its stream. A failure gives a transparent picture of the
 * listed size, so callers need no error path.
 */
#include "appdata/image_pack.h"

#include <QFile>
#include <QtDebug>

namespace appdata {
namespace {

constexpr char kMagic[] = "PIX1";
constexpr qsizetype kMagicSize = 4;
constexpr qsizetype kHeaderSize = kMagicSize + 4;
// Width and height take 2 bytes each, offset and length 4 each, all little-endian. Record 1 starts
// at 8 + 12 = 20.
constexpr qsizetype kRecordSize = 12;

QImage Transparent(const ImageItem& item) {
  QImage image(item.width, item.height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

quint32 ReadLittle(const QByteArray& data, qsizetype at, int size) {
  quint32 value = 0;
  for (int i = size - 1; i >= 0; --i) {
    // The cast keeps bytes from 0x80 up from being sign-extended where char is signed. The bytes
    // 2C 01 give 1 * 256 + 44 = 300.
    value = value << 8 | static_cast<unsigned char>(data[at + i]);
  }
  return value;
}

quint32 ReadBig32(const QByteArray& data, qsizetype at) {
  quint32 value = 0;
  for (int i = 0; i < 4; ++i) {
    value = value << 8 | static_cast<unsigned char>(data[at + i]);
  }
  return value;
}

QString NameOf(const ImageItem& item) {
  return QString::fromUtf8(item.name.data(), static_cast<qsizetype>(item.name.size()));
}

}  // namespace

ImagePack::ImagePack(std::string_view path, std::span<const ImageItem> items)
    : path_(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()))), items_(items) {
  QFile file(path_);
  if (file.open(QIODevice::ReadOnly)) {
    bytes_ = file.readAll();
  }
  const bool headed = bytes_.size() >= kHeaderSize && bytes_.startsWith(kMagic);
  const qsizetype count = headed ? ReadLittle(bytes_, kMagicSize, 4) : 0;
  // The loop below reads without further checks, so the whole table must be present: 2 records
  // need at least 8 + 24 = 32 bytes.
  if (!headed || bytes_.size() < kHeaderSize + count * kRecordSize) {
    qWarning() << "image pack" << path_ << "cannot be read";
    bytes_.clear();
    return;
  }
  entries_.reserve(static_cast<size_t>(count));
  for (qsizetype i = 0; i < count; ++i) {
    const qsizetype at = kHeaderSize + i * kRecordSize;
    entries_.push_back({static_cast<int>(ReadLittle(bytes_, at, 2)),
                        static_cast<int>(ReadLittle(bytes_, at + 2, 2)),
                        static_cast<qsizetype>(ReadLittle(bytes_, at + 4, 4)),
                        static_cast<qsizetype>(ReadLittle(bytes_, at + 8, 4))});
  }
}

QImage ImagePack::Decode(int index) const {
  const ImageItem& item = items_[static_cast<size_t>(index)];
  if (entries_.empty()) {
    return Transparent(item);  // said once, when the pack was opened
  }
  const auto fail = [&](const char* why) {
    qWarning() << "image pack" << path_ << why << "at" << NameOf(item);
    return Transparent(item);
  };
  if (static_cast<size_t>(index) >= entries_.size()) {
    return fail("has no picture");
  }
  const Entry& entry = entries_[static_cast<size_t>(index)];
  if (entry.width != item.width || entry.height != item.height) {
    return fail("does not match its list");
  }
  // A 16 x 16 picture must unpack to 4 * 16 * 16 = 1024 bytes; both the length stored before the
  // stream and the real result are held to this.
  const qsizetype pixel_bytes = qsizetype{4} * entry.width * entry.height;
  // The stream's own length is checked before qUncompress trusts it for its buffer.
  if (entry.length < 4 || entry.offset > bytes_.size() - entry.length ||
      ReadBig32(bytes_, entry.offset) != static_cast<quint32>(pixel_bytes)) {
    return fail("has a damaged entry");
  }
  const QByteArray pixels =
      qUncompress(reinterpret_cast<const uchar*>(bytes_.constData() + entry.offset), entry.length);
  if (pixels.size() != pixel_bytes) {
    return fail("has a damaged entry");
  }
  // Only borrows the buffer of pixels. The conversion to another format makes a copy, so the
  // returned picture outlives that buffer.
  const QImage straight(reinterpret_cast<const uchar*>(pixels.constData()), entry.width,
                        entry.height, 4 * entry.width, QImage::Format_RGBA8888);
  return straight.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace appdata
