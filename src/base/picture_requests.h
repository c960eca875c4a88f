#pragma once

#include <functional>
#include <string>
#include <unordered_map>

namespace jwbase {

class HttpKeeper;

// The running picture transfers of a downloader, at most one per key. A transfer frees itself
// after its completion or its cancellation; the registry forgets it when it completes and
// detaches it before cancelling it, so that a late answer reaches nobody. GUI thread only.
class PictureRequests {
 public:
  // A completed transfer of `key`: its address, status, body and cookie text.
  using Answer = std::function<void(const std::string& key, const std::string& url, int status,
                                    const std::string& body, const std::string& cookie)>;

  explicit PictureRequests(Answer answer) : answer_(std::move(answer)) {}
  ~PictureRequests();  // detaches and frees every running transfer
  PictureRequests(const PictureRequests&) = delete;
  PictureRequests& operator=(const PictureRequests&) = delete;

  // Fetches `url` for `key` (redirects not followed), replacing a running transfer of the key.
  void Start(const std::string& key, const std::string& url, HttpKeeper* keeper);
  // The address being fetched for `key`, or null.
  [[nodiscard]] const std::string* RunningUrl(const std::string& key) const;
  void Cancel(const std::string& key);

 private:
  class Request;

  void Forget(const std::string& key, const Request* request);

  std::unordered_map<std::string, Request*> running_;  // each frees itself
  Answer answer_;
};

}  // namespace jwbase
