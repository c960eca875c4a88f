/*
 * Runs a blocking request on a worker thread and lets the owner drop it midway. The job takes its
 * own reference to the request, so Cancel can flag that one as abandoned and put a fresh copy of
 * its set-up in its place. When a job ends, the worker's WhenDone clears running_ before passing
 * the news on, so the callback may call Start again.
 */
#include "base/http_req_holder.h"

namespace jwbase {
namespace {

// Copies what the caller filled in, not the status, error or response.
std::shared_ptr<AbandonableHttpReq> CopySetUp(const HttpReq& from) {
  auto copy = std::make_shared<AbandonableHttpReq>();
  copy->SetUrl(from.GetUrl().c_str());
  copy->SetVerb(from.GetVerb());
  copy->headers = from.headers;
  copy->body = from.body;
  copy->parameters = from.parameters;
  copy->follow_redirects = from.follow_redirects;
  copy->read_limit = from.read_limit;
  copy->max_response_bytes = from.max_response_bytes;
  return copy;
}

}  // namespace

HttpReqHolder::HttpReqHolder() : request_(std::make_shared<AbandonableHttpReq>()) {
  worker_.WhenDone = [this] {
    running_ = false;
    const auto done = WhenDone;  // the callback may destroy this holder
    if (done) {
      done();
    }
  };
}

HttpReqHolder::~HttpReqHolder() {
  worker_.WhenDone = nullptr;
  Cancel();
}

void HttpReqHolder::Start() {
  Cancel();
  running_ = true;
  worker_.Run<HttpReqHolder>(&HttpReqHolder::Perform, this);
}

void HttpReqHolder::Cancel() {
  if (!running_) {
    worker_.Cancel();
    return;
  }
  running_ = false;
  request_->abandoned = true;  // the job stops at its next check and frees the request
  worker_.Cancel();
  request_ = CopySetUp(*request_);
}

void HttpReqHolder::Perform(std::atomic<HttpReqHolder*>& target, const MutexProxy& lock) {
  std::shared_ptr<AbandonableHttpReq> request;
  {
    // The lock covers just the taking of the reference; the slow request runs outside it.
    ScopedMutexLock guard(lock);
    HttpReqHolder* holder = target.load();
    if (holder == nullptr) {
      return;
    }
    request = holder->request_;
  }
  request->Perform();
  if (request->GetStatus() == 200) {
    static_cast<void>(request->ReadResponse());
  }
}

AsyncWininetHttpReq::AsyncWininetHttpReq(bool auto_delete) : auto_delete_(auto_delete) {
  holder_.WhenDone = [this] { OnDone(); };
}

void AsyncWininetHttpReq::OnDone() {
  if (WhenDone) {
    WhenDone(this);
  }
  if (auto_delete_) {
    delete this;  // the owner created it with new and let go of it at Start
  }
}

}  // namespace jwbase
