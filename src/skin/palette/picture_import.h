#pragma once

#include <QColor>
#include <QImage>

#include <string>
#include <variant>

namespace skin {

// The user's own picture as a skin: checked for size before it is decoded.
inline constexpr int kMaxImportSide = 6000;
inline constexpr long long kMaxImportFileBytes = 64ll << 20;
// What is stored: the picture scaled to fit this square, and a thumbnail of the picker's size.
inline constexpr int kStoredPictureSide = 2048;
inline constexpr int kThumbnailWidth = 33;
inline constexpr int kThumbnailHeight = 38;

inline constexpr char kPictureTooLarge[] = "对不起，您的图片太大了。请重新选择。";
inline constexpr char kPictureDamaged[] = "对不起，您选择的图片已损坏。请重新选择";

struct ImportedPicture {
  QImage picture;
  QColor color;  // the picture's dominant colour
  std::string title;
};

// The file's name without its folder, cut before its first ".".
[[nodiscard]] std::string PictureTitle(const std::string& path);

// Decodes the picture at `path`, or answers the message for the user: too large (above 6000
// pixels a side by its header, or a file above 64 MiB, neither decoded), or damaged.
[[nodiscard]] std::variant<ImportedPicture, std::string> ReadPictureFile(const std::string& path);

// The bytes stored for an imported picture: the picture within 2048 × 2048 (PNG when it has
// transparency, else JPEG), and its thumbnail (PNG).
[[nodiscard]] std::string EncodeStoredPicture(const QImage& picture);
[[nodiscard]] std::string EncodeThumbnail(const QImage& picture);

}  // namespace skin
