#include "photo/fql_photo_list_source.h"

#include "social/async_fb_http_req.h"
#include "social/graph_request.h"

namespace jwtalk {
namespace {

// The running request; destroying it abandons the request, which then reports nothing.
class RequestHandle final : public jwbase::PhotoListSource::Handle {
 public:
  explicit RequestHandle(std::string url) : request(std::move(url)) {}
  kerv::AsynPhotoLoader request;
};

}  // namespace

std::unique_ptr<jwbase::PhotoListSource::Handle> FqlPhotoListSource::Load(
    const std::string& fql_query, std::function<void(std::optional<std::string>)> done) {
  std::string query = fql_query;
  auto handle = std::make_unique<RequestHandle>(kerv::FqlUrlForQuery(query));
  kerv::AsynPhotoLoader& request = handle->request;
  request.WhenDone = [&request, done = std::move(done)] {
    // A copy: the receiver may free the request, and with it the answer.
    std::string response = request.GetResponse();
    done(response.empty() ? std::nullopt : std::optional<std::string>(std::move(response)));
  };
  request.Start();
  return handle;
}

}  // namespace jwtalk
