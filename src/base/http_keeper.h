#pragma once

#include "base/secret_string.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace jwbase {

// What one transfer asks for; built by AsyncHttpRequest::Start.
struct HttpTransferRequest {
  std::string url;
  bool post = false;
  std::string content_type;    // POST only
  std::string body;            // POST only
  std::string cookie;          // sent as the Cookie header when not empty
  std::string referer;         // sent as the Referer header when not empty
  SecretString authorization;  // sent as the Authorization header when not empty; never logged
  bool no_redirect = false;    // a 3xx answer is final
  bool use_cache = true;       // GET answers may come from, and go to, the disk cache
  int timeout_ms = 30000;
  std::size_t max_body_bytes = 0;  // 0: no bound
  // When set, the body goes here as it arrives (HTTP thread) instead of into the result, and
  // the disk cache is left out; false ends the transfer with an error.
  std::function<bool(const char* data, std::size_t size)> body_sink;
};

// What a finished transfer hands back, on the HTTP thread.
struct HttpTransferResult {
  int status = 0;  // 0 unless a whole response arrived
  std::string body;
  int error = 0;           // an HttpError value
  std::string set_cookie;  // the first Set-Cookie value of the final response
  bool from_cache = false;
};

// The one HTTP thread of the process and what lives on it: the connection cache (keep-alive),
// the running transfers and the disk cache. Transfers are started and cancelled from any
// thread; their completions run on the HTTP thread.
class HttpKeeper {
 public:
  using TransferId = std::uint64_t;
  using Completion = std::function<void(HttpTransferResult result)>;

  // `cache_folder` empty: no disk cache.
  HttpKeeper(std::string cache_folder, std::int64_t cache_size);
  ~HttpKeeper();
  HttpKeeper(const HttpKeeper&) = delete;
  HttpKeeper& operator=(const HttpKeeper&) = delete;

  // Starts the HTTP thread and sets up the disk cache; later calls do nothing.
  void Init();

  // Queues a transfer; `done` runs on the HTTP thread unless the transfer is cancelled first.
  TransferId StartTransfer(HttpTransferRequest request, Completion done);

  // Drops a transfer that has not completed; its completion will not run after the HTTP
  // thread has processed the cancellation.
  void CancelTransfer(TransferId id);

  [[nodiscard]] const std::string& cache_folder() const { return cache_folder_; }

 private:
  struct Impl;

  // Called with lock_ held after a hand-over: true when the HTTP thread sleeps and must be woken.
  bool TakeSleepingLocked();
  void ThreadMain();

  const std::string cache_folder_;
  const std::int64_t cache_size_;
  std::mutex lock_;
  std::unique_ptr<Impl> impl_;  // created by Init; its contents belong to the HTTP thread
  TransferId next_id_ = 1;      // guarded by lock_
  std::thread thread_;          // last: joined before the members it uses go away
};

// The process-wide keeper, created with these arguments on the first call; later calls
// ignore them. SetupHttpKeeper also starts it unless `lazy`.
HttpKeeper& GetHttpKeeper(const std::string& cache_folder = {}, std::int64_t cache_size = 0);
HttpKeeper& SetupHttpKeeper(const std::string& cache_folder, std::int64_t cache_size, bool lazy);
// True once the process-wide keeper has been destroyed at exit, having dropped its transfers:
// a request that goes after it (one of a process-wide downloader) has nothing left to cancel.
[[nodiscard]] bool ProcessHttpKeeperGone();

}  // namespace jwbase
