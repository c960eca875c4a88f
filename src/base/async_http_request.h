#pragma once

#include "base/http_keeper.h"
#include "base/secret_string.h"
#include "net/sigslot.h"

#include <memory>
#include <string>
#include <utility>

namespace jwbase {

class HttpFileSink;
class ThreadMailbox;

// The error of a finished transfer (AsyncHttpRequest::error()).
enum HttpError : int {
  kHttpErrorNone = 0,
  kHttpErrorProtocol = 1,
  kHttpErrorDisconnected = 2,
  kHttpErrorOverflow = 3,  // the answer was larger than the request allows
  kHttpErrorConnectFailed = 4,
  kHttpErrorSocket = 5,
  kHttpErrorCertificate = 9,
  kHttpErrorTimeout = 12,  // no whole answer within the request's time-out
};

// A non-blocking HTTP request. The transfer runs on the HTTP thread of HttpKeeper; the result
// comes back, through the Qt event loop, on the thread that constructed the request (the GUI
// thread), as SignalComplete and then OnComplete. Construct, set up, start, cancel and destroy
// it on that thread. A failed transfer (error() not 0) always reports status 0.
class AsyncHttpRequest : public sigslot::has_slots<> {
 public:
  static constexpr int kDefaultTimeoutMs = 30000;
  // Answers from other hosts (pictures, service replies) are bounded by default.
  static constexpr std::size_t kDefaultMaxBodyBytes = 32u << 20;

  AsyncHttpRequest();
  virtual ~AsyncHttpRequest();
  AsyncHttpRequest(const AsyncHttpRequest&) = delete;
  AsyncHttpRequest& operator=(const AsyncHttpRequest&) = delete;

  sigslot::signal2<int, const std::string&> SignalComplete;  // status, body

  void SetUrl(const std::string& url);  // GET
  void SetPost(const std::string& url, const std::string& content_type, std::string body);

  // Starts the transfer (a running one of this object is dropped first).
  void Start();
  // Disconnects SignalComplete and drops the transfer: nothing is delivered. A started
  // auto-delete request frees itself on the owner thread soon after.
  void Cancel();

  // Called on the owner thread after SignalComplete.
  virtual void OnComplete(int status, const std::string& body, int error);

  void set_timeout(int ms) { timeout_ms_ = ms; }
  void set_no_redirect(bool on) { no_redirect_ = on; }
  void set_auto_delete(bool on) { auto_delete_ = on; }
  void set_use_cache(bool on) { use_cache_ = on; }
  void set_max_body_bytes(std::size_t bytes) { max_body_bytes_ = bytes; }
  void set_cookie(const std::string& cookie) { cookie_ = cookie; }
  // The body goes into `sink` instead of memory (the answer's body text is then empty); the
  // byte bound still holds. Set before Start.
  void set_file_sink(std::shared_ptr<HttpFileSink> sink) { file_sink_ = std::move(sink); }
  // The Authorization header's value, such as "Bearer " and a token.
  void set_authorization(SecretString value) { authorization_ = std::move(value); }

  [[nodiscard]] const std::string& url() const { return url_; }
  [[nodiscard]] const std::string& cookie() const { return cookie_; }
  [[nodiscard]] int error() const { return error_; }
  [[nodiscard]] bool done() const { return done_; }

  // Sends this request's transfers through `keeper` instead of the process-wide one.
  void UseKeeperForTesting(HttpKeeper* keeper) { keeper_ = keeper; }
  // How many requests exist in this process (auto-delete ones free themselves later).
  [[nodiscard]] static int LiveCountForTesting();

 private:
  struct Shared;

  void Deliver(HttpTransferResult result);
  [[nodiscard]] HttpKeeper& Keeper();
  // Asks the keeper to drop `transfer` (0: none), unless the process-wide keeper is gone.
  void CancelTransfer(HttpKeeper::TransferId transfer);

  std::shared_ptr<Shared> shared_;           // the state the HTTP thread reaches
  std::unique_ptr<ThreadMailbox> delivery_;  // lives on the owner thread; posted results target it
  HttpKeeper* keeper_ = nullptr;             // null: the process-wide keeper
  int timeout_ms_ = kDefaultTimeoutMs;
  std::string cookie_;
  SecretString authorization_;
  int error_ = kHttpErrorNone;
  bool done_ = false;
  bool no_redirect_ = false;
  bool auto_delete_ = false;
  bool use_cache_ = true;
  bool started_ = false;
  std::size_t max_body_bytes_ = kDefaultMaxBodyBytes;
  std::shared_ptr<HttpFileSink> file_sink_;
  std::string url_;
  bool post_ = false;
  std::string content_type_;
  std::string post_body_;
};

}  // namespace jwbase
