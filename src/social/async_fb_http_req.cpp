/*
 * Fetches a URL with an HTTP GET on a worker and keeps the body for its owner. Start shares a Run
 * with the job, Perform fills it, and OnRunDone takes the body, then calls the converter's
 * hand-over and last WhenDone. A cancelled job still owns its Run, so it writes nothing into the
 * request object. WhenDone also follows a failed transfer, with response left unchanged.
 */
#include "social/async_fb_http_req.h"

#include "base/http_req_holder.h"

#include <utility>

namespace kerv {

struct AsyncFBHttpReq::Run {
  jwbase::AbandonableHttpReq request;
  Converter convert;
  bool ok = false;  // written by the job, read after its completion arrived
  std::string body;
  std::function<void()> hand_over;
};

AsyncFBHttpReq::AsyncFBHttpReq(std::string address) : url(std::move(address)) {
  worker_.WhenDone = [this] { OnRunDone(); };
}

AsyncFBHttpReq::~AsyncFBHttpReq() {
  worker_.WhenDone = nullptr;
  Cancel();
}

void AsyncFBHttpReq::Start() {
  Cancel();
  auto run = std::make_shared<Run>();
  run->request.SetUrl(url.c_str());
  run->request.SetVerb("GET");
  run->convert = MakeConverter();
  run_ = run;
  worker_.Run<AsyncFBHttpReq>(
      [run](std::atomic<AsyncFBHttpReq*>&, const jwbase::MutexProxy&) { Perform(*run); }, this);
}

void AsyncFBHttpReq::Cancel() {
  worker_.Cancel();
  if (run_ != nullptr) {
    run_->request.abandoned = true;  // the transfer stops at its next check
    run_.reset();
  }
}

void AsyncFBHttpReq::Perform(Run& run) {
  run.request.Perform();
  if (run.request.GetStatus() != 200) {
    return;
  }
  (void)run.request.ReadResponse();
  if (run.request.GetError() != 0 || run.request.IsCancelled()) {
    return;
  }
  run.body = run.request.GetBody();
  run.ok = true;
  if (run.convert) {
    run.hand_over = run.convert(run.body);
  }
}

void AsyncFBHttpReq::OnRunDone() {
  // run_ is emptied first, so a Start made from the callbacks below can set it anew.
  const std::shared_ptr<Run> run = std::move(run_);
  if (run != nullptr && run->ok) {
    response = std::move(run->body);
    if (run->hand_over) {
      run->hand_over();
    }
  }
  const auto done = WhenDone;  // the owner may delete this request in it
  if (done) {
    done();
  }
}

}  // namespace kerv
