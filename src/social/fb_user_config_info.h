#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace jwbase {
class AsyncWininetHttpReq;
}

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

  // Exchanges the log-in dialog's short-lived token for a long-lived one; WhenToken gets
  // (200, token) or (the status, ""). UI thread.
  void RequestLongLivedToken(const std::string& short_token);
  std::function<void(int status, const std::string& token)> WhenToken;

 private:
  FBUserConfigInfo() = default;
  ~FBUserConfigInfo();
  void OnLongLivedToken(jwbase::AsyncWininetHttpReq* done);

  // Exchanges in progress; each frees itself after its completion.
  std::vector<jwbase::AsyncWininetHttpReq*> pending_;
  std::string dataPath;
  mutable std::mutex token_lock_;
  std::string accessToken;  // guarded by token_lock_
};

// The value of a reply "name=value&name=value": from after the first "=" up to the first "&"
// (to the end when there is none after the "=").
[[nodiscard]] std::string GetUrlParam(const std::string& text);

}  // namespace kerv
