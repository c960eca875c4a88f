// The Client's share-publishing diagnostic.
#include "app/client.h"
#include "base/async_ptr_callback.h"
#include "base/jwapi/rest_client.h"
#include "base/jwapi/share_publish.h"
#include "base/thread_pool.h"

namespace jwtalk {
namespace {

// A story type and ids that name nothing of a real user.
constexpr int32_t kShareType = 2;
constexpr int64_t kTestObjectId = 1;
constexpr int64_t kTestOwnerId = 1;

}  // namespace

void Client::RunShareTest(std::function<void(int32_t, jwapi::SharePublishResponse)> done) {
  if (!done) {
    done = [](int32_t, jwapi::SharePublishResponse) {};
  }
  (void)small_pool_->Post(jwbase::CreateAsyncPtrCallback<jwapi::SharePublishResponse>(
      std::move(done), rest_client_, &jwapi::RestClient::SharePublish, kShareType, kTestObjectId,
      kTestOwnerId, std::string(), std::string("test11")));
}

}  // namespace jwtalk
