/*
 * Checks and unpacks the stock-skin set in two steps. ReadSkinIndex turns the JSON index into
 * skins without pictures, and ReadServerSkinPackage later fills one of those skins from its zip.
 * The zip is never written to disk: minizip reads it through callbacks over the string in memory,
 * ReadEntries collects its entries under a size bound, and IsPictureWithin measures a picture
 * before decoding it. A bad index entry or package costs only that skin, whereas an index that
 * fails as a whole gives no set.
 */
#include "skin/palette/server_skin_reader.h"

#include "skin/color_text.h"

#include <QBuffer>
#include <QByteArray>
#include <QDebug>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <unzip.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>

namespace skin {
namespace {

// minizip reading a package that is held in memory.
struct MemoryFile {
  // Borrowed, so the package must outlive the open zip.
  const std::string* bytes;
  // Reads and seeks keep it at or below the size of the bytes, which the pointer arithmetic in
  // ReadMemory needs.
  ZPOS64_T offset = 0;
};

// The opaque pointer is the MemoryFile itself and serves as the stream, so the file name plays no
// part.
voidpf ZCALLBACK OpenMemory(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK ReadMemory(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* file = static_cast<MemoryFile*>(stream);
  // Near the end the read is cut short: with 10 bytes and the offset at 8, a request for 16 copies
  // 2 and returns 2.
  const ZPOS64_T left = file->bytes->size() - std::min<ZPOS64_T>(file->offset, file->bytes->size());
  const uLong count = static_cast<uLong>(std::min<ZPOS64_T>(size, left));
  std::memcpy(buffer, file->bytes->data() + file->offset, count);
  file->offset += count;
  return count;
}

// Reports that nothing was written; the package is read-only.
uLong ZCALLBACK WriteMemory(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK TellMemory(voidpf, voidpf stream) {
  return static_cast<MemoryFile*>(stream)->offset;
}

long ZCALLBACK SeekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* file = static_cast<MemoryFile*>(stream);
  ZPOS64_T base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) {
    base = file->offset;
  } else if (origin == ZLIB_FILEFUNC_SEEK_END) {
    base = file->bytes->size();
  }
  // The offset is unsigned and is tested alone first, so that base + offset cannot wrap round. A
  // seek from the end therefore succeeds only with offset 0, and a refused seek leaves the
  // position as it was.
  if (offset > file->bytes->size() || base + offset > file->bytes->size()) {
    return -1;
  }
  file->offset = base + offset;
  return 0;
}

// Nothing to release: the MemoryFile and the string belong to the callers.
int ZCALLBACK CloseMemory(voidpf, voidpf) { return 0; }
int ZCALLBACK ErrorMemory(voidpf, voidpf) { return 0; }

struct UnzCloser {
  void operator()(unzFile file) const { unzClose(file); }
};

// Every entry of the package by name, each within kMaxSkinEntryBytes; nothing when an entry
// name is not plain, an entry is too large or the zip is damaged.
std::optional<std::map<std::string, std::string>> ReadEntries(const std::string& package) {
  MemoryFile file{&package};
  zlib_filefunc64_def functions{OpenMemory, ReadMemory,  WriteMemory, TellMemory,
                                SeekMemory, CloseMemory, ErrorMemory, &file};
  // Declared after the MemoryFile and its functions, so the zip is closed while they still exist.
  std::unique_ptr<void, UnzCloser> zip(unzOpen2_64("package", &functions));
  if (!zip) {
    return std::nullopt;
  }
  std::map<std::string, std::string> entries;
  for (int at = unzGoToFirstFile(zip.get()); at != UNZ_END_OF_LIST_OF_FILE;
       at = unzGoToNextFile(zip.get())) {
    if (at != UNZ_OK) {
      return std::nullopt;
    }
    char name[256];
    unz_file_info64 info{};
    // The order matters: the name is NUL-terminated only when it is shorter than the buffer, so
    // its length is tested before it is read as a string. A folder entry ends in "/" and so
    // refuses the package, as does a name that occurs twice.
    if (unzGetCurrentFileInfo64(zip.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
            UNZ_OK ||
        info.size_filename >= sizeof name || !IsPlainFileName(std::string(name)) ||
        info.uncompressed_size > kMaxSkinEntryBytes || entries.count(name) != 0) {
      return std::nullopt;
    }
    if (unzOpenCurrentFile(zip.get()) != UNZ_OK) {
      return std::nullopt;
    }
    // Read one byte past the bound, so that a header that lies about the size is caught too.
    std::string data(kMaxSkinEntryBytes + 1, '\0');
    size_t filled = 0;
    int got = 0;
    // One call may return fewer bytes than asked for, hence the loop; 0 is the end of the entry
    // and a negative value an error.
    while (filled < data.size() &&
           (got = unzReadCurrentFile(zip.get(), data.data() + filled,
                                     static_cast<unsigned>(data.size() - filled))) > 0) {
      filled += static_cast<size_t>(got);
    }
    // Closing an entry that was read to its end is where minizip reports a checksum mismatch, so
    // its result counts as much as the reads.
    const bool intact = unzCloseCurrentFile(zip.get()) == UNZ_OK && got >= 0;
    if (!intact || filled > kMaxSkinEntryBytes) {
      return std::nullopt;
    }
    data.resize(filled);
    entries.emplace(name, std::move(data));
  }
  return entries;
}

// Whether the bytes are a picture within the bounds, its size read from its header first.
bool IsPictureWithin(const std::string& bytes, int max_side, long long max_pixels) {
  // Wraps the bytes without copying them, so they must stay alive and unchanged until the reader
  // is done.
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  // A size the reader cannot tell without decoding is invalid and refuses the picture. Both bounds
  // count: 6000 × 700 fits the side limit but has 4,200,000 pixels, above the 4,194,304 allowed,
  // while 2048 × 2048 just passes.
  if (!size.isValid() || size.width() > max_side || size.height() > max_side ||
      static_cast<long long>(size.width()) * size.height() > max_pixels) {
    return false;
  }
  // A good header proves nothing about the rest, so the picture is decoded once and thrown away.
  return !reader.read().isNull();
}

bool IsSkinName(const QString& name) {
  // Counted in UTF-8 bytes, not characters: 21 characters of three bytes each fit into 64, 22 do
  // not. An empty name passes.
  if (name.toUtf8().size() > static_cast<qsizetype>(kMaxSkinNameBytes)) {
    return false;
  }
  return std::none_of(name.begin(), name.end(),
                      [](QChar c) { return c.category() == QChar::Other_Control; });
}

bool IsVersionText(const QString& version) {
  if (version.isEmpty() || version.size() > static_cast<qsizetype>(kMaxVersionChars)) {
    return false;
  }
  int dots = 0;
  for (const QChar c : version) {
    if (c == '.') {
      ++dots;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  // Accepts "12" and "1.1"; refuses "1.0.0", ".5" and "1.".
  return dots <= 1 && version.front() != '.' && version.back() != '.';
}

std::optional<int32_t> Int32Of(const QJsonValue& value, int32_t lowest) {
  if (!value.isDouble()) {
    return std::nullopt;
  }
  const double number = value.toDouble();
  // JSON numbers arrive as doubles: 3.0 is accepted and 3.5 is not. The range is tested before the
  // cast, which would be undefined for a value outside int32_t.
  if (std::floor(number) != number || number < lowest ||
      number > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(number);
}

// The skin of one index entry, or nothing when it breaks a bound.
std::optional<ServerSkin> ReadIndexEntry(const QJsonObject& entry) {
  const auto id = Int32Of(entry.value("id"), 1);
  const auto position = Int32Of(entry.value("pos"), std::numeric_limits<int32_t>::min());
  const QJsonValue name = entry.value("name");
  const QJsonValue color = entry.value("basecolor");
  const QJsonValue package = entry.value("package");
  const QJsonValue removed = entry.value("removed");
  // "removed" may be missing, which means false, but a value of another type refuses the entry.
  if (!id || !position || !name.isString() || !IsSkinName(name.toString()) || !color.isString() ||
      !package.isString() || !(removed.isBool() || removed.isUndefined())) {
    return std::nullopt;
  }
  ServerSkin skin;
  skin.id = *id;
  skin.position = *position;
  skin.name = name.toString().toStdString();
  skin.base_color = color.toString().toStdString();
  skin.package = package.toString().toStdString();
  skin.removed = removed.toBool(false);
  QColor parsed;
  // The parsed colour is only a test; the skin keeps the text as served.
  if (!ParseColorText(skin.base_color, parsed) || !IsPlainFileName(skin.package)) {
    return std::nullopt;
  }
  return skin;
}

}  // namespace

bool IsPlainFileName(const std::string& name) {
  // The explicit length of 3 keeps the NUL in the searched set. ".." is refused anywhere, so
  // "a..b" fails too.
  return !name.empty() && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos &&
         name.find("..") == std::string::npos;
}

std::optional<ServerSkinSet> ReadSkinIndex(const std::string& json) {
  if (json.size() > kMaxSkinIndexBytes) {
    qWarning() << "stock skins: the index is larger than" << kMaxSkinIndexBytes << "bytes";
    return std::nullopt;
  }
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
  const QJsonObject root = document.object();
  const QJsonValue version = root.value("version");
  const QJsonValue skins = root.value("skins");
  if (error.error != QJsonParseError::NoError || !version.isString() ||
      !IsVersionText(version.toString()) || !skins.isArray() ||
      skins.toArray().size() > static_cast<qsizetype>(kMaxServerSkins)) {
    qWarning() << "stock skins: the index is not a skin set";
    return std::nullopt;
  }
  ServerSkinSet set;
  set.version = version.toString().toStdString();
  std::set<int32_t> ids;
  for (const QJsonValue entry : skins.toArray()) {
    auto skin = ReadIndexEntry(entry.toObject());
    // An entry that is not an object becomes an empty one and fails in ReadIndexEntry. Only a
    // valid skin claims its id, so of several with the same id the first valid one stays.
    if (skin && ids.insert(skin->id).second) {
      set.skins.push_back(std::move(*skin));
    } else {
      qWarning().noquote()
          << "stock skins: an index entry is left out:"
          << QJsonDocument(entry.toObject()).toJson(QJsonDocument::Compact).left(200);
    }
  }
  return set;
}

bool ReadServerSkinPackage(const std::string& package, ServerSkin& skin) {
  const auto refuse = [&](const char* why) {
    qWarning().noquote() << "stock skins: skin" << skin.id << "is left out:" << why;
    return false;
  };
  if (package.size() > kMaxSkinPackageBytes) {
    return refuse("its package is too large");
  }
  const auto entries = ReadEntries(package);
  if (!entries) {
    return refuse("its package is damaged or holds an unsafe or too large entry");
  }
  // The PNG wins when a package holds both. Further entries are ignored here, though ReadEntries
  // has already held them to the same bounds.
  auto picture = entries->find("picture.png");
  if (picture == entries->end()) {
    picture = entries->find("picture.jpg");
  }
  const auto thumbnail = entries->find("thumbnail.png");
  if (picture == entries->end() || thumbnail == entries->end()) {
    return refuse("its package lacks the picture or the thumbnail");
  }
  if (!IsPictureWithin(picture->second, kMaxSkinPictureSide, kMaxSkinPicturePixels)) {
    return refuse("its picture is too large or does not decode");
  }
  if (!IsPictureWithin(thumbnail->second, kMaxSkinThumbnailSide,
                       kMaxSkinThumbnailSide * kMaxSkinThumbnailSide)) {
    return refuse("its thumbnail is too large or does not decode");
  }
  // Assigned only after the last check, so a refused package leaves the skin untouched.
  skin.picture_bytes = picture->second;
  skin.thumbnail_bytes = thumbnail->second;
  return true;
}

}  // namespace skin
