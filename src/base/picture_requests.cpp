#include "base/picture_requests.h"

#include "base/application_mailbox.h"
#include "base/async_http_request.h"
#include "base/thread_pool.h"

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

namespace jwbase {
namespace {

// The decodes of every registry, one at a time in order, on one worker thread that runs only
// while there are pictures to decode: no thread at rest, and no slower than when the GUI thread
// decoded each picture. The pool's own locks are standard ones, which race checkers see (they
// do not see into Qt's thread pool). Made after the application mailbox that its jobs post to
// (OnAnswer prepares that first), so that it is stopped before the mailbox goes at exit.
class DecodePool final : public ThreadPool {
 public:
  DecodePool() : ThreadPool(/*idle_end=*/std::chrono::seconds(2)) { Start(1); }
};

void RunDecode(std::function<void()> job) {
  static DecodePool pool;
  (void)pool.Post(std::move(job));
}

}  // namespace

// What a decoder on a worker holds of the registry: the registry itself, read and cut only on
// the GUI thread, so that a picture coming back after it went is dropped there.
struct PictureRequests::Guard {
  PictureRequests* owner = nullptr;
};

class PictureRequests::Request final : public AsyncHttpRequest {
 public:
  Request(PictureRequests* owner, std::string key) : owner_(owner), key_(std::move(key)) {}
  ~Request() override {
    if (owner_ != nullptr) {
      owner_->Forget(key_, this);
    }
  }

  void Detach() { owner_ = nullptr; }
  [[nodiscard]] const std::string& key() const { return key_; }

  void OnComplete(int status, const std::string& body, int /*error*/) override {
    PictureRequests* owner = owner_;
    if (owner == nullptr) {
      return;
    }
    owner_ = nullptr;
    owner->OnAnswer(this, status, body, cookie());
  }

 private:
  PictureRequests* owner_;
  const std::string key_;
};

PictureRequests::PictureRequests(Answer answer, Decode decode, Picture picture)
    : answer_(std::move(answer)),
      decode_(std::move(decode)),
      picture_(std::move(picture)),
      guard_(std::make_shared<Guard>()) {
  guard_->owner = this;
}

PictureRequests::~PictureRequests() {
  guard_->owner = nullptr;
  // The registry goes with its downloader, never from inside one of its transfers' answers, so
  // each transfer is freed here. A cancelled auto-delete request frees itself through its event
  // loop, which never runs again when a process-wide downloader goes at exit.
  for (const auto& [key, running] : running_) {
    if (running.request != nullptr) {
      running.request->Detach();
      delete running.request;
    }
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
  running_[key] = Running{request, url, next_ticket_++};
  request->Start();
}

const std::string* PictureRequests::RunningUrl(const std::string& key) const {
  const auto it = running_.find(key);
  return it == running_.end() ? nullptr : &it->second.url;
}

void PictureRequests::Cancel(const std::string& key) {
  const auto it = running_.find(key);
  if (it == running_.end()) {
    return;
  }
  Request* request = it->second.request;
  running_.erase(it);  // a picture still being decoded for it finds no ticket
  if (request != nullptr) {
    request->Detach();
    request->Cancel();  // an auto-delete request frees itself once cancelled
  }
}

void PictureRequests::OnAnswer(Request* request, int status, const std::string& body,
                               const std::string& cookie) {
  const std::string key = request->key();
  const auto it = running_.find(key);
  if (it == running_.end() || it->second.request != request) {
    return;
  }
  const std::string url = it->second.url;
  if (status != 200) {
    running_.erase(it);
  } else {
    // The request frees itself after this call: the key stays running until its picture is in.
    it->second.request = nullptr;
    PrepareApplicationMailbox();  // the road back for the picture
    RunDecode(
        [guard = guard_, decode = decode_, key, ticket = it->second.ticket, url, body] {
          QImage picture = decode(url, body);  // worker thread
          PostToApplication([guard, key, ticket, picture = std::move(picture)] {
            if (guard->owner != nullptr) {
              guard->owner->OnPicture(key, ticket, picture);
            }
          });
        });
  }
  // Last: what the answer does may start or cancel this key again.
  if (answer_) {
    answer_(key, url, status, cookie);
  }
}

void PictureRequests::OnPicture(const std::string& key, std::uint64_t ticket,
                                const QImage& picture) {
  const auto it = running_.find(key);
  if (it == running_.end() || it->second.ticket != ticket) {
    return;  // cancelled or replaced while it was decoded
  }
  const std::string url = std::move(it->second.url);
  running_.erase(it);
  if (picture_) {
    picture_(key, url, picture);
  }
}

void PictureRequests::Forget(const std::string& key, const Request* request) {
  if (const auto it = running_.find(key); it != running_.end() && it->second.request == request) {
    running_.erase(it);
  }
}

}  // namespace jwbase
