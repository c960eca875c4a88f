#include "base/picture_requests.h"

#include "base/application_mailbox.h"
#include "base/async_http_request.h"

#include <QThreadPool>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace jwbase {
namespace {

// The decodes of every registry, one at a time in order, on one worker of Qt's shared pool at a
// time: no thread of its own, and no slower than when the GUI thread decoded each picture. Jobs
// go over and come off under a std::mutex, and one ends before the next starts, so that race
// checkers see each hand-over (they do not see Qt's own locks).
class DecodeQueue {
 public:
  static void Run(std::function<void()> job) {
    static const std::shared_ptr<DecodeQueue> queue = std::make_shared<DecodeQueue>();
    bool start = false;
    {
      std::lock_guard guard(queue->lock_);
      queue->jobs_.push_back(std::move(job));
      start = !queue->draining_;
      queue->draining_ = true;
    }
    if (start) {
      // The worker holds the queue: it may outlive the static at exit.
      QThreadPool::globalInstance()->start([held = queue] { held->Drain(); });
    }
  }

 private:
  void Drain() {  // worker thread
    for (;;) {
      std::function<void()> job;
      {
        std::lock_guard guard(lock_);
        if (jobs_.empty()) {
          draining_ = false;
          return;
        }
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }

  std::mutex lock_;
  std::deque<std::function<void()>> jobs_;  // guarded by lock_
  bool draining_ = false;                   // guarded by lock_: a worker takes the jobs
};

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
    DecodeQueue::Run(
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
