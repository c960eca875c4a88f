/*
 * Resolves the /proc/self/exe link without throwing; an error becomes an empty path.
 */
#include "platform/program_path.h"

namespace platform {

std::filesystem::path ProgramFilePath() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : path;
}

}  // namespace platform
