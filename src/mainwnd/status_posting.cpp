/*
 * Sends a feed post from a pool thread and hands the result back to the application.
 */
#include "mainwnd/status_posting.h"

#include "base/application_mailbox.h"
#include "base/thread_pool.h"
#include "social/fb_data_manager.h"
#include "social/fb_user_config_info.h"
#include "social/graph_posts.h"

namespace jwtalk {

bool PostToOwnFeed(jwbase::ThreadPool& pool, const std::string& text,
                   std::function<void(bool ok)> done) {
  const int64_t id = kerv::FBDataManager::Instance().data().me.id;
  // The id's sign is dropped; an id of 0 gives "0", which the task reports as failed without a
  // request.
  const std::string profile = std::to_string(id < 0 ? -id : id);
  const std::string token = kerv::FBUserConfigInfo::Instance().GetAccessToken();
  jwbase::PrepareApplicationMailbox();
  // Profile and token were read on the calling thread and travel as copies.
  return pool.Post([profile, token, text, done = std::move(done)] {
    const bool ok = profile != "0" && !token.empty() && kerv::PostToFeed(profile, token, text);
    if (done) jwbase::PostToApplication([done, ok] { done(ok); });
  });
}

}  // namespace jwtalk
