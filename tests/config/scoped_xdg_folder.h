#pragma once

#include "support/temp_dir.h"

#include <filesystem>
#include <optional>
#include <string>

namespace config_testing {

// Points an XDG folder variable (XDG_RUNTIME_DIR, XDG_DATA_HOME) at a fresh folder while it
// lives, so that a test never meets the lock files or settings of a running client.
class ScopedXdgFolder {
 public:
  explicit ScopedXdgFolder(std::string variable);
  ~ScopedXdgFolder();
  ScopedXdgFolder(const ScopedXdgFolder&) = delete;
  ScopedXdgFolder& operator=(const ScopedXdgFolder&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return folder_.path(); }

 private:
  std::string variable_;
  testing_support::TempDir folder_;
  std::optional<std::string> old_value_;
};

}  // namespace config_testing
