/*
 * Copies the matching regular files of one folder into another and counts those in place; a source
 * folder that cannot be opened gives 0.
 */
#include "app/feed_template_files.h"

#include "net/logging.h"

#include <filesystem>
#include <system_error>

namespace jwtalk {

int InstallFeedTemplates(const std::string& from, const std::string& to) {
  std::error_code error;
  int installed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(from, error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("template") || entry.path().extension() != ".txt" ||
        !entry.is_regular_file(error)) {
      continue;
    }
    // Each file has its own error, so one failed copy is logged and the others still go ahead. A
    // file skipped because the copy is up to date is no error and is counted.
    std::error_code copy_error;
    std::filesystem::copy_file(entry.path(), std::filesystem::path(to) / name,
                               std::filesystem::copy_options::update_existing, copy_error);
    if (copy_error) {
      net::LogLine(net::LogSeverity::kWarning)
          << "feed template " << name << " not installed: " << copy_error.message();
    } else {
      ++installed;
    }
  }
  return installed;
}

}  // namespace jwtalk
