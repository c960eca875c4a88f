#pragma once

#include "base/async_worker.h"

#include <functional>
#include <memory>
#include <string>

namespace kerv {

// One Graph GET run off the UI thread, reporting back on it through WhenDone (after failures
// too: `response` then keeps what an earlier run left). Each run owns its address, its transfer
// and its result, so cancelling, restarting or deleting a request never waits for the exchange:
// the abandoned run stops at its next check and delivers nothing. UI thread only.
class AsyncFBHttpReq {
 public:
  explicit AsyncFBHttpReq(std::string address = {});
  virtual ~AsyncFBHttpReq();
  AsyncFBHttpReq(const AsyncFBHttpReq&) = delete;
  AsyncFBHttpReq& operator=(const AsyncFBHttpReq&) = delete;

  // Cancels the run in progress, if any, and fetches `url`.
  void Start();
  // Abandons the run in progress; it delivers nothing.
  void Cancel();
  [[nodiscard]] const std::string& GetResponse() const { return response; }
  [[nodiscard]] bool IsRunning() const { return run_ != nullptr; }

  std::function<void()> WhenDone;
  std::string url;

 protected:
  // Work on a 200 reply that belongs off the UI thread (parsing a page). Made on the UI thread at
  // Start; it runs on the worker with the run's own body and must read nothing of this object.
  // What it answers runs on the UI thread before WhenDone, to hand the result over.
  using Converter = std::function<std::function<void()>(const std::string& body)>;
  virtual Converter MakeConverter() { return {}; }

  std::string response;

 private:
  struct Run;
  static void Perform(Run& run);
  void OnRunDone();

  std::shared_ptr<Run> run_;  // the run in progress; shared with its job
  jwbase::AsyncWorker worker_;
};

// A plain Graph or FQL fetch (friends, notifications).
class AsyncFriendsLoader final : public AsyncFBHttpReq {
 public:
  using AsyncFBHttpReq::AsyncFBHttpReq;
};

// A fetch of a photo list.
class AsynPhotoLoader final : public AsyncFBHttpReq {
 public:
  using AsyncFBHttpReq::AsyncFBHttpReq;
};

}  // namespace kerv
