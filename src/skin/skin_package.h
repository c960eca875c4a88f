#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace skin {

// The largest package entry that is read, uncompressed; larger ones are refused.
inline constexpr std::size_t kMaxPackageEntryBytes = std::size_t{32} << 20;

// The folder of the skin in force, without a trailing separator; empty while the built-in
// skin is in force. UI thread.
[[nodiscard]] const std::string& CurrentSkinFolder();
// Makes `folder` the current skin folder, dropping one trailing "/" (or "\\").
void SetSkinFolder(const std::string& folder);
// The current skin folder, "/" and `name`.
[[nodiscard]] std::string SkinFilePath(const std::string& name);

// Whether `name` stays inside the skin: not absolute and without a ".." element.
[[nodiscard]] bool IsSkinFileName(const std::string& name);

// Appends the bytes of the package entry `name` (UTF-8; entry names are stored in code page
// 936 and compared without regard to case; a character outside that code page stands as "?")
// to `out`. The package of folder F is F + ".zip". False when the package, the entry or its
// data cannot be read, or the entry is larger than kMaxPackageEntryBytes; bytes already
// appended stay.
bool ReadSkinPackageFile(const std::string& name, std::string& out);

// The skins in `folder`: its sub-folders and its ".zip" packages (without the extension), in
// the order met, each name once; hidden entries are skipped. Empty when the folder is missing.
[[nodiscard]] std::vector<std::string> ListSkins(const std::string& folder);

}  // namespace skin
