#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace jwtalk {

// An album's name as a folder name: without the nine characters no file name may hold, nor
// control characters; without spaces and dots at either end ("album" when nothing is left, or
// only "." or ".."); and cut to 254 UTF-16 units when it has 260 or more.
[[nodiscard]] std::u16string CleanAlbumName(const std::u16string& name);

// Makes a new folder for the album `name` (UTF-8) in `base`: the cleaned name, or with "(1)" ..
// "(299)" appended when that name is taken, each cut at a character to fit a file name's 255
// bytes. Never reuses or follows anything that exists. nullopt when no folder could be made.
[[nodiscard]] std::optional<std::filesystem::path> MakeAlbumFolder(
    const std::string& name, const std::filesystem::path& base);

}  // namespace jwtalk
