/*
 * Creates a uniquely named temporary folder for the process and deletes it with its contents on
 * request.
 */
#include "app/program_temp_folder.h"

#include <stdlib.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace jwtalk {

ProgramTempFolder::ProgramTempFolder() {
  std::error_code error;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::filesystem::path parent = runtime != nullptr && *runtime != '\0'
                                           ? std::filesystem::path(runtime)
                                           : std::filesystem::temp_directory_path(error);
  std::string pattern = (parent / "Zarn-XXXXXX").string();
  // mkdtemp overwrites the X characters in place, so on success the pattern itself holds the real
  // path.
  if (mkdtemp(pattern.data()) != nullptr) {
    path_ = pattern;
  }
}

void ProgramTempFolder::Remove() {
  if (path_.empty()) {
    return;
  }
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  // Clearing the path makes a second call return early.
  path_.clear();
}

}  // namespace jwtalk
