#include "base/picture_requests.h"

#include "base/async_http_request.h"

namespace jwbase {

class PictureRequests::Request final : public AsyncHttpRequest {
 public:
  Request(PictureRequests* owner, std::string key) : owner_(owner), key_(std::move(key)) {}
  ~Request() override {
    if (owner_ != nullptr) {
      owner_->Forget(key_, this);
    }
  }

  void Detach() { owner_ = nullptr; }

  void OnComplete(int status, const std::string& body, int /*error*/) override {
    PictureRequests* owner = owner_;
    if (owner == nullptr) {
      return;
    }
    owner_ = nullptr;
    owner->Forget(key_, this);
    if (owner->answer_) {
      owner->answer_(key_, url(), status, body, cookie());
    }
  }

 private:
  PictureRequests* owner_;
  const std::string key_;
};

PictureRequests::~PictureRequests() {
  // The registry goes with its downloader, never from inside one of its transfers' answers, so
  // each transfer is freed here. A cancelled auto-delete request frees itself through its event
  // loop, which never runs again when a process-wide downloader goes at exit.
  for (const auto& [key, request] : running_) {
    request->Detach();
    delete request;
  }
}

void PictureRequests::Start(const std::string& key, const std::string& url, HttpKeeper* keeper) {
  Cancel(key);
  auto* request = new Request(this, key);  // frees itself: auto-delete
  if (keeper != nullptr) {
    request->UseKeeperForTesting(keeper);
  }
  request->SetUrl(url);
  request->set_no_redirect(true);
  request->set_auto_delete(true);
  running_[key] = request;
  request->Start();
}

const std::string* PictureRequests::RunningUrl(const std::string& key) const {
  const auto it = running_.find(key);
  return it == running_.end() ? nullptr : &it->second->url();
}

void PictureRequests::Cancel(const std::string& key) {
  const auto it = running_.find(key);
  if (it == running_.end()) {
    return;
  }
  Request* request = it->second;
  running_.erase(it);
  request->Detach();
  request->Cancel();  // an auto-delete request frees itself once cancelled
}

void PictureRequests::Forget(const std::string& key, const Request* request) {
  if (const auto it = running_.find(key); it != running_.end() && it->second == request) {
    running_.erase(it);
  }
}

}  // namespace jwbase
