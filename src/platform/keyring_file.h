#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace platform {

// The keyring's fallback: a file that only the user may read (mode 0600), one secret per line,
// name and secret in hexadecimal. Used where no desktop keyring takes the secrets.

// Every secret of the file by name; empty when the file is missing or unreadable.
[[nodiscard]] std::map<std::string, std::string> ReadKeyringFile(const std::filesystem::path& path);

// Replaces the file by one that holds `secrets`, written beside it and renamed over it, so that
// a failed write leaves the previous secrets in place. False when it could not be written.
[[nodiscard]] bool WriteKeyringFile(const std::filesystem::path& path,
                                    const std::map<std::string, std::string>& secrets);

}  // namespace platform
