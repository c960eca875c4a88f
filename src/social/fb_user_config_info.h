#pragma once

#include <mutex>
#include <string>

namespace kerv {

// The process-wide holder of the client's data folder, which start-up sets once before any
// request runs (the story templates build their file names under it), and of the signed-in
// user's Graph access token, which every Graph and FQL address carries. The token is read by
// worker threads, so it is kept under a lock.
class FBUserConfigInfo {
 public:
  static FBUserConfigInfo& Instance();

  void SetDataPath(const std::string& path) { dataPath = path; }  // start-up only
  [[nodiscard]] std::string GetDataPath() const { return dataPath; }

  // An empty token is ignored; any other replaces the stored one.
  void SetAccessToken(const std::string& token);
  [[nodiscard]] std::string GetAccessToken() const;
  // Log-out or a change of account: the next account must not use this one's token.
  void ClearAccessToken();

 private:
  FBUserConfigInfo() = default;
  std::string dataPath;
  mutable std::mutex token_lock_;
  std::string accessToken;  // guarded by token_lock_
};

}  // namespace kerv
