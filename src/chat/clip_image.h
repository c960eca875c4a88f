#pragma once

#include <QImage>
#include <QMetaType>

#include <string>

namespace jwtalk {

// A pasted or received picture of a chat message. Its name is the SHA-1 (40 lower-case hex
// digits) of the picture's stored form, so that sender and receiver name the same picture
// alike; an empty picture has an empty name. `width` and `height` are the size a message
// announced, for the placeholder shown while the picture has not arrived.
struct ClipImage {
  ClipImage() = default;
  explicit ClipImage(const QImage& picture);

  // Stores the picture and names it.
  void SetImage(const QImage& picture);
  // "sha1=<name>,x=<width>,y=<height>" of the picture itself.
  [[nodiscard]] std::string GetDescription() const;
  // Reads sha1, x and y of a description (x and y into width and height, clamped).
  void ParseDescription(const std::string& param);

  std::string sha1;
  QImage image;
  int width = 0;
  int height = 0;
};

// The stored form that names a picture: kind (3 opaque, 4 not), six little-endian 16-bit
// numbers (width, height, hot spot x and y, dots x and y; the last four 0), then the pixels
// row by row as straight RGB or RGBA, zlib-compressed at the default level. Empty for an empty
// picture.
[[nodiscard]] std::string StoredImageForm(const QImage& picture);
[[nodiscard]] std::string ClipImageName(const QImage& picture);

// A name of the form ClipImageName gives: exactly 40 lower-case hexadecimal digits. Only such
// names are ever turned into paths, since peers send them.
[[nodiscard]] bool IsClipName(const std::string& name);

// "run.document-dir"/clipimg/<name>.png; empty for a name that is no clip name.
[[nodiscard]] std::string ClipImagePath(const std::string& name);
// The folder the clip pictures are stored in.
[[nodiscard]] std::string ClipImageFolder();

// The picture stored under the name, or an empty picture when it is missing or unreadable.
[[nodiscard]] QImage LoadClipImage(const std::string& name);
// Writes the picture as a 32-bit PNG under its name; the folder must exist. False when it
// could not be written.
bool SaveClipImageFile(const QImage& picture);

// The picture shown in place of a clip that has not arrived: every byte 78, a grey, partly
// transparent rectangle.
[[nodiscard]] QImage MakeClipPlaceholder(int width, int height);

}  // namespace jwtalk

Q_DECLARE_METATYPE(jwtalk::ClipImage)
