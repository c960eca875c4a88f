#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace update {

// What a package may hold. Its entries are outside input: each is checked before it is written.
struct UnpackLimits {
  std::uint64_t max_entry_bytes = std::uint64_t{256} << 20;
  std::uint64_t max_total_bytes = std::uint64_t{1} << 30;
  std::size_t max_entries = 20000;
};

// Unpacks the zip `package` into the new folder `target` (which must not exist). Only regular
// files and folders with relative names free of ".." are accepted, written 0644, or 0755 when
// the entry is executable; a link, a device, an absolute name, a damaged archive or a breach of
// `limits` refuses the package. Empty on success, else the reason (the caller removes `target`).
[[nodiscard]] std::string UnpackPackage(const std::filesystem::path& package,
                                        const std::filesystem::path& target,
                                        const UnpackLimits& limits = {});

}  // namespace update
