#pragma once

#include <string>

namespace kerv {

// The process-wide holder of the client's data folder, which start-up sets once before any
// request runs; the story templates build their file names under it.
class FBUserConfigInfo {
 public:
  static FBUserConfigInfo& Instance();

  void SetDataPath(const std::string& path) { dataPath = path; }  // start-up only
  [[nodiscard]] std::string GetDataPath() const { return dataPath; }

 private:
  FBUserConfigInfo() = default;
  std::string dataPath;
};

}  // namespace kerv
