#pragma once

#include <string>
#include <vector>

namespace skin {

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
// 936 and compared without regard to case) to `out`. The package of folder F is F + ".zip".
// False when the package, the entry or its data cannot be read; bytes already appended stay.
bool ReadSkinPackageFile(const std::string& name, std::string& out);

// The skins in `folder`: its sub-folders and its ".zip" packages (without the extension), in
// the order met, each name once; hidden entries are skipped. Empty when the folder is missing.
[[nodiscard]] std::vector<std::string> ListSkins(const std::string& folder);

}  // namespace skin
