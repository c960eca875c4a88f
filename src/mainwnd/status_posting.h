#pragma once

#include <functional>
#include <string>

namespace jwbase {
class ThreadPool;
}  // namespace jwbase

namespace jwtalk {

// Posts `text` to the signed-in user's own feed with the current access token. The request
// blocks, so it runs on `pool`; `done` runs on the UI thread afterwards with whether the service
// took the post (not at all when the application has no event loop). False, with nothing sent,
// when the pool takes no task. The owner of `done` guards against having gone meanwhile.
bool PostToOwnFeed(jwbase::ThreadPool& pool, const std::string& text,
                   std::function<void(bool ok)> done);

}  // namespace jwtalk
