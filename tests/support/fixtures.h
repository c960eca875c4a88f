#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

// tests/fixtures/<rel>: small data files kept with the tests.
[[nodiscard]] std::filesystem::path FixturePath(const std::filesystem::path& rel);

// ../shared/fixtures/<rel>: genuine files made by the original libraries. Read-only: copy one
// with CopyFixture before opening it with anything that may write.
[[nodiscard]] std::filesystem::path SharedFixturePath(const std::filesystem::path& rel);

// Copies `source` into `folder` (keeping its file name) and answers the copy's path; the copy
// is writable whatever the source's mode.
std::filesystem::path CopyFixture(const std::filesystem::path& source,
                                  const std::filesystem::path& folder);

// The whole file as bytes; throws when it cannot be read.
[[nodiscard]] std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

// The SHA-256 of the file in lower-case hexadecimal; empty when it cannot be read.
[[nodiscard]] std::string Sha256HexOfFile(const std::filesystem::path& path);

}  // namespace testing_support
