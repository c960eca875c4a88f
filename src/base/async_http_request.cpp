#include "base/async_http_request.h"

#include "base/http_file_sink.h"
#include "base/service_settings.h"
#include "base/thread_mailbox.h"
#include "base/url_text.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace jwbase {

// What the HTTP thread and the owner thread share. The HTTP thread only posts results; the
// owner thread checks here that the result still belongs to a live, uncancelled start.
// `request` and `generation` are written only on the owner thread, under the lock: the owner
// thread reads them without it, so that a result it takes while the HTTP thread still holds the
// lock (it posts under it) does not wait for that thread.
struct AsyncHttpRequest::Shared {
  std::mutex lock;
  AsyncHttpRequest* request = nullptr;  // guarded by lock; null once the request is gone
  ThreadMailbox* delivery = nullptr;    // guarded by lock
  std::uint64_t generation = 0;         // guarded by lock; bumped by Start and Cancel
  bool done = false;                    // guarded by lock
  HttpKeeper::TransferId transfer = 0;  // guarded by lock
};

namespace {

std::atomic<int> live_requests{0};

}  // namespace

int AsyncHttpRequest::LiveCountForTesting() { return live_requests.load(); }

AsyncHttpRequest::AsyncHttpRequest()
    : shared_(std::make_shared<Shared>()), delivery_(std::make_unique<ThreadMailbox>()) {
  ++live_requests;
  shared_->request = this;
  shared_->delivery = delivery_.get();
}

AsyncHttpRequest::~AsyncHttpRequest() {
  --live_requests;
  HttpKeeper::TransferId transfer = 0;
  {
    std::lock_guard guard(shared_->lock);
    shared_->request = nullptr;
    shared_->delivery = nullptr;
    ++shared_->generation;
    transfer = shared_->transfer;
    shared_->transfer = 0;
  }
  CancelTransfer(transfer);
}

HttpKeeper& AsyncHttpRequest::Keeper() { return keeper_ != nullptr ? *keeper_ : GetHttpKeeper(); }

void AsyncHttpRequest::CancelTransfer(HttpKeeper::TransferId transfer) {
  if (transfer == 0 || (keeper_ == nullptr && ProcessHttpKeeperGone())) {
    return;
  }
  Keeper().CancelTransfer(transfer);
}

void AsyncHttpRequest::SetUrl(const std::string& url) {
  url_ = url;
  post_ = false;
  content_type_.clear();
  post_body_.clear();
}

void AsyncHttpRequest::SetPost(const std::string& url, const std::string& content_type,
                               std::string body) {
  url_ = url;
  post_ = true;
  content_type_ = content_type;
  post_body_ = std::move(body);
}

void AsyncHttpRequest::Start() {
  HttpTransferRequest request;
  request.url = url_;
  request.post = post_;
  request.content_type = content_type_;
  request.body = post_body_;
  request.cookie = cookie_;
  request.authorization = authorization_;
  request.no_redirect = no_redirect_;
  request.use_cache = use_cache_;
  request.timeout_ms = timeout_ms_;
  request.max_body_bytes = max_body_bytes_;
  if (file_sink_) {
    request.body_sink = [sink = file_sink_](const char* data, std::size_t size) {
      return sink->Write(data, size);
    };
  }
  ReadServiceSettings([this, &request](const ServiceSettings& settings) {
    if (!settings.social_web_domain.empty() && UrlHostMatches(url_, settings.social_web_domain)) {
      request.referer = settings.product_site + "/uninstall_feedback";
    }
  });
  done_ = false;
  error_ = kHttpErrorNone;
  started_ = true;

  std::uint64_t generation = 0;
  HttpKeeper::TransferId previous = 0;
  {
    std::lock_guard guard(shared_->lock);
    generation = ++shared_->generation;
    shared_->done = false;
    previous = shared_->transfer;
    shared_->transfer = 0;
  }
  CancelTransfer(previous);
  std::weak_ptr<Shared> weak = shared_;
  const auto id =
      Keeper().StartTransfer(std::move(request), [weak, generation](HttpTransferResult result) {
        // HTTP thread.
        const auto shared = weak.lock();
        if (!shared) {
          return;
        }
        std::lock_guard guard(shared->lock);
        if (shared->generation != generation || shared->done || shared->delivery == nullptr) {
          return;
        }
        shared->done = true;
        shared->transfer = 0;
        shared->delivery->Post([shared, generation, result = std::move(result)]() mutable {
          // Owner thread: see Shared for why no lock.
          if (shared->generation == generation && shared->request != nullptr) {
            shared->request->Deliver(std::move(result));
          }
        });
      });
  std::lock_guard guard(shared_->lock);
  if (shared_->generation == generation && !shared_->done) {
    shared_->transfer = id;
  }
}

void AsyncHttpRequest::Cancel() {
  SignalComplete.disconnect_all();
  HttpKeeper::TransferId transfer = 0;
  {
    std::lock_guard guard(shared_->lock);
    ++shared_->generation;
    transfer = shared_->transfer;
    shared_->transfer = 0;
  }
  CancelTransfer(transfer);
  if (auto_delete_ && started_) {
    // Nobody holds a cancelled auto-delete request any more: free it once the caller is done.
    delivery_->Post([this] { delete this; });
  }
}

void AsyncHttpRequest::OnComplete(int /*status*/, const std::string& /*body*/, int /*error*/) {}

void AsyncHttpRequest::Deliver(HttpTransferResult result) {
  done_ = true;
  error_ = result.error;
  if (!result.set_cookie.empty()) {
    cookie_ = result.set_cookie;
  }
  // A slot may destroy a request that does not delete itself; the shared state tells.
  const std::shared_ptr<Shared> shared = shared_;
  const auto alive = [&] {
    std::lock_guard guard(shared->lock);
    return shared->request == this;
  };
  SignalComplete(result.status, result.body);
  if (!alive()) {
    return;
  }
  OnComplete(result.status, result.body, result.error);
  if (!alive()) {
    return;
  }
  if (auto_delete_) {
    SignalComplete.disconnect_all();
    delete this;
  }
}

}  // namespace jwbase
