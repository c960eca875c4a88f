/*
 * Fills a folder with the XML templates it lacks, without overwriting those already there.
 */
#include "app/shipped_data.h"

#include <filesystem>
#include <system_error>

namespace jwtalk {

int CopyMissingTemplates(const std::string& from, const std::string& to) {
  std::error_code error;
  std::filesystem::directory_iterator it(from, error);
  // An unreadable source ends here, before the target folder is created.
  if (error) {
    return 0;
  }
  std::filesystem::create_directories(to, error);
  int copied = 0;
  for (const auto& entry : it) {
    const std::filesystem::path& source = entry.path();
    if (source.extension() != ".xml" || !entry.is_regular_file(error)) {
      continue;
    }
    const std::filesystem::path target = std::filesystem::path(to) / source.filename();
    // A failed copy is not counted, and the loop goes on with the next file.
    if (!std::filesystem::exists(target, error) &&
        std::filesystem::copy_file(source, target, error)) {
      ++copied;
    }
  }
  return copied;
}

}  // namespace jwtalk
