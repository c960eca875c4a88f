/*
 * Starts a one-shot HTTP request and passes its status and body to the callback.
 */
#include "social/fql_request.h"

#include <utility>

namespace jwtalk {

FqlRequest* FqlRequest::Start(const std::string& url, Done done) {
  auto* request = new FqlRequest(std::move(done));  // frees itself after its answer
  request->SetUrl(url);
  request->set_use_cache(false);
  request->set_auto_delete(true);
  // The static Start hides the inherited one, hence the qualified name.
  request->AsyncHttpRequest::Start();
  return request;
}

void FqlRequest::OnComplete(int status, const std::string& body, int /*error*/) {
  if (done_) {
    done_(*this, status, body);
  }
}

}  // namespace jwtalk
