#pragma once

// Reading the update server's stock-skin set, which is outside input: every bound is checked
// before anything is decoded, and a skin that breaks one is left out (and logged).
//
// The index "index.json": {"version": "1.1", "skins": [{"id", "pos", "name", "basecolor",
// "package", "removed"}]}. A package is a zip holding "picture.png" (or "picture.jpg") and
// "thumbnail.png".

#include "skin/palette/server_skin.h"

#include <cstddef>
#include <optional>
#include <string>

namespace skin {

inline constexpr std::size_t kMaxSkinIndexBytes = 256 * 1024;
inline constexpr std::size_t kMaxServerSkins = 500;
inline constexpr std::size_t kMaxSkinNameBytes = 64;
inline constexpr std::size_t kMaxVersionChars = 16;
inline constexpr std::size_t kMaxSkinPackageBytes = 8u << 20;
inline constexpr std::size_t kMaxSkinEntryBytes = 4u << 20;
inline constexpr int kMaxSkinPictureSide = 6000;
inline constexpr long long kMaxSkinPicturePixels = 4ll << 20;
inline constexpr int kMaxSkinThumbnailSide = 64;

// A name that can only mean a file of its own folder: not empty, without "/", "\\", "..", NUL.
[[nodiscard]] bool IsPlainFileName(const std::string& name);

// The index, or nothing when the index as a whole is unusable (too large, not JSON, no valid
// version, too many skins). Skins that break a bound are left out. Pictures stay empty.
[[nodiscard]] std::optional<ServerSkinSet> ReadSkinIndex(const std::string& json);

// Fills the skin's picture and thumbnail bytes from its package; false (nothing filled) when
// the package breaks a bound or its pictures do not decode.
bool ReadServerSkinPackage(const std::string& package, ServerSkin& skin);

}  // namespace skin
