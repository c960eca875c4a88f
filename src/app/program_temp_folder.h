#pragma once

#include <filesystem>

namespace jwtalk {

// This process's own temporary folder, "Zarn-XXXXXX" made by mkdtemp (mode 0700) in the user's
// runtime folder (the system's temporary folder where there is none). Only this folder is
// removed, with everything in it; other instances keep theirs. UI thread.
class ProgramTempFolder {
 public:
  ProgramTempFolder();
  ~ProgramTempFolder() = default;  // keeps the folder: removal is a step of shutdown
  ProgramTempFolder(const ProgramTempFolder&) = delete;
  ProgramTempFolder& operator=(const ProgramTempFolder&) = delete;

  void Remove();
  // Empty when the folder could not be made.
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace jwtalk
