#pragma once

#include "base/async_http_request.h"

#include <functional>
#include <string>

namespace jwtalk {

// One GET of an FQL address (MakeFqlUrl, kerv::FqlUrlForQuery) on the HTTP thread, with its
// reply back on the UI thread. The address carries the access token, so the request bypasses
// the disk cache, whose entries keep their address in clear, and nothing logs it. The request
// frees itself once `done` has returned, or soon after Cancel (then `done` never runs). UI
// thread.
class FqlRequest final : public jwbase::AsyncHttpRequest {
 public:
  using Done = std::function<void(FqlRequest& request, int status, const std::string& body)>;

  // Starts the request; the answer is owned by itself (see above).
  [[nodiscard]] static FqlRequest* Start(const std::string& url, Done done);

 private:
  explicit FqlRequest(Done done) : done_(std::move(done)) {}
  void OnComplete(int status, const std::string& body, int error) override;

  Done done_;
};

}  // namespace jwtalk
