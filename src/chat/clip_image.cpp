/*
 * Derives a picture's name from its content and keeps the picture on disk under that name.
 * StoredImageForm serialises the pixels, ClipImageName hashes that form, and ClipImagePath turns
 * the hash into the PNG path that loading and saving share. The name depends on the exact bytes of
 * the form, so a change to the pixel layout, the channel choice or the compression level would
 * give existing pictures new names.
 */
#include "chat/clip_image.h"

#include "base/sha1.h"
#include "chat/chat_param.h"
#include "config/config_impl.h"

#include <zlib.h>

#include <algorithm>
#include <filesystem>

namespace jwtalk {
namespace {

// Low byte first: 300 (0x012c) is written as 2c 01. Only the low 16 bits of the value are kept.
void PutUint16(std::string& out, int value) {
  out.push_back(static_cast<char>(value & 0xff));
  out.push_back(static_cast<char>((value >> 8) & 0xff));
}

}  // namespace

ClipImage::ClipImage(const QImage& picture) {
  if (!picture.isNull()) {
    SetImage(picture);
  }
}

void ClipImage::SetImage(const QImage& picture) {
  image = picture;
  sha1 = ClipImageName(picture);
}

// The size comes from the image itself, so an object filled only by ParseDescription gives x=0,y=0
// whatever size was announced.
std::string ClipImage::GetDescription() const {
  return "sha1=" + sha1 + ",x=" + std::to_string(image.width()) +
         ",y=" + std::to_string(image.height());
}

void ClipImage::ParseDescription(const std::string& param) {
  FindParamValue(param, "sha1", 0, sha1);
  width = ParamInt(param, "x", 0, 0, kMaxClipSide);
  height = ParamInt(param, "y", 0, 0, kMaxClipSide);
}

std::string StoredImageForm(const QImage& picture) {
  if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) {
    return {};
  }
  // Straight colours in byte order, whatever the picture's own format.
  const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
  // One pixel with alpha below 255 makes the whole picture four-channel. The outer loop tests the
  // flag too, because the break leaves only the row.
  bool opaque = true;
  for (int y = 0; y < rgba.height() && opaque; ++y) {
    const uchar* row = rgba.constScanLine(y);
    for (int x = 0; x < rgba.width(); ++x) {
      if (row[x * 4 + 3] != 255) {
        opaque = false;
        break;
      }
    }
  }
  const int channels = opaque ? 3 : 4;
  std::string pixels;
  pixels.reserve(static_cast<std::size_t>(rgba.width()) * rgba.height() * channels);
  for (int y = 0; y < rgba.height(); ++y) {
    const char* row = reinterpret_cast<const char*>(rgba.constScanLine(y));
    for (int x = 0; x < rgba.width(); ++x) {
      // With three channels this copies R, G and B and leaves out the alpha byte that follows
      // them.
      pixels.append(row + x * 4, channels);
    }
  }
  uLongf packed_size = compressBound(pixels.size());
  std::string packed(packed_size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                reinterpret_cast<const Bytef*>(pixels.data()), pixels.size(),
                Z_DEFAULT_COMPRESSION) != Z_OK) {
    return {};
  }
  // compress2 has replaced the upper bound in packed_size with the real length. Without this cut,
  // the unused zero bytes would enter the hash.
  packed.resize(packed_size);
  std::string form;
  form.push_back(static_cast<char>(opaque ? 3 : 4));
  PutUint16(form, rgba.width());
  PutUint16(form, rgba.height());
  for (int i = 0; i < 4; ++i) {
    PutUint16(form, 0);  // hot spot and dots
  }
  return form + packed;
}

std::string ClipImageName(const QImage& picture) {
  const std::string form = StoredImageForm(picture);
  return form.empty() ? std::string() : jwbase::Sha1HexDigest(form);
}

bool IsClipName(const std::string& name) {
  return name.size() == 40 && std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::string ClipImageFolder() {
  return (std::filesystem::path(jwbase::AppConfig().GetString("run.document-dir")) / "clipimg")
      .string();
}

std::string ClipImagePath(const std::string& name) {
  if (!IsClipName(name)) {
    return {};
  }
  return (std::filesystem::path(ClipImageFolder()) / (name + ".png")).string();
}

QImage LoadClipImage(const std::string& name) {
  const std::string path = ClipImagePath(name);
  if (path.empty()) {
    return {};
  }
  // Kept in the file's own (straight) format: converting to premultiplied colours would lose
  // bits of half-transparent pixels and so change the picture's name.
  return QImage(QString::fromStdString(path), "PNG");
}

bool SaveClipImageFile(const QImage& picture) {
  const std::string path = ClipImagePath(ClipImageName(picture));
  // A null picture ends here: its name is empty, which IsClipName refuses.
  if (path.empty()) {
    return false;
  }
  return picture.convertToFormat(QImage::Format_ARGB32).save(QString::fromStdString(path), "PNG");
}

QImage MakeClipPlaceholder(int width, int height) {
  width = std::clamp(width, 0, kMaxClipSide);
  height = std::clamp(height, 0, kMaxClipSide);
  // Each byte 78 in straight colours: grey at 78 of 255. Read as premultiplied colours, the
  // same bytes are white at that opacity, which shows nothing on the history's white.
  QImage placeholder(width, height, QImage::Format_ARGB32);
  // If either side is 0 the image is null, and fill leaves it so.
  placeholder.fill(static_cast<uint>(0x4e4e4e4e));
  return placeholder;
}

}  // namespace jwtalk
