#pragma once

#include "base/async_worker.h"
#include "base/http_req.h"

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

namespace jwbase {

// A blocking request that its owner may abandon while a job still performs it: the job keeps
// its own reference, so abandoning frees nothing under it, and a set abandoned flag stops the
// transfer at its next check.
class AbandonableHttpReq : public HttpReq {
 public:
  bool IsCancelled() override { return abandoned.load(); }
  std::atomic<bool> abandoned{false};
};

// Holds one AbandonableHttpReq and performs it on an AsyncWorker: Perform, then ReadResponse
// when the status is 200. GUI thread; WhenDone runs there when a run was not cancelled.
class HttpReqHolder {
 public:
  HttpReqHolder();
  ~HttpReqHolder();
  HttpReqHolder(const HttpReqHolder&) = delete;
  HttpReqHolder& operator=(const HttpReqHolder&) = delete;

  // The held request, to fill before Start and to read in WhenDone.
  [[nodiscard]] HttpReq& request() { return *request_; }

  // Cancels a running request and performs the held one; a request still running is
  // abandoned to its job and replaced by a copy of its set-up.
  void Start();

  // Abandons the running request (its job frees it) and drops its completion.
  void Cancel();

  std::function<void()> WhenDone;

 private:
  // The job, on the worker's thread.
  static void Perform(std::atomic<HttpReqHolder*>& target, const MutexProxy& lock);

  // Changed only while no job can reach this holder (after the worker's Cancel).
  std::shared_ptr<AbandonableHttpReq> request_;
  bool running_ = false;
  AsyncWorker worker_;  // last, so it is cancelled first when the holder goes away
};

// One blocking request run off the GUI thread, reporting back on it. With auto-delete the
// object frees itself after WhenDone; its owner creates it with new, starts it and forgets it.
class AsyncWininetHttpReq {
 public:
  explicit AsyncWininetHttpReq(bool auto_delete);
  ~AsyncWininetHttpReq() = default;  // a job still running keeps its own request alive
  AsyncWininetHttpReq(const AsyncWininetHttpReq&) = delete;
  AsyncWininetHttpReq& operator=(const AsyncWininetHttpReq&) = delete;

  // Fill before Start; read the outcome in WhenDone (status 200 means success).
  [[nodiscard]] HttpReq& request() { return holder_.request(); }
  void Start() { holder_.Start(); }

  std::function<void(AsyncWininetHttpReq* done)> WhenDone;  // GUI thread

 private:
  void OnDone();

  HttpReqHolder holder_;
  const bool auto_delete_;
};

}  // namespace jwbase
