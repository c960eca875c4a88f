#pragma once

// The stories of the local service's news feed as the web stream gives them: its first page,
// each post made into an item by the shipped story templates. Call off no thread but the UI
// thread, with the service settings pointed at the service. And what the demo set's newest
// status holds on either road (the web stream, the chat feed).

#include "local_service_web.h"
#include "social/fb_data_manager.h"
#include "social/fb_feed_session.h"
#include "social/fb_user_config_info.h"
#include "social/feed.h"
#include "social/feed_page_parse.h"
#include "social/graph_request.h"
#include "support/fixtures.h"
#include "support/local_service.h"
#include "support/wait_until.h"

#include <chrono>
#include <ctime>
#include <map>
#include <string>

namespace kerv {

inline std::map<int64_t, jwtalk::Feed> WebStreamStories(
    const testing_support::LocalService& service) {
  using namespace std::chrono_literals;
  FBUserConfigInfo::Instance().SetDataPath(
      testing_support::FixturePath("../../data/story").lexically_normal().string());
  const std::string token = DemoAccessToken(service);
  EXPECT_FALSE(token.empty());
  FBUserConfigInfo::Instance().SetAccessToken(token);
  FBDataManager& manager = FBDataManager::Instance();
  manager.LoadFriends();
  EXPECT_TRUE(
      testing_support::WaitUntilProcessingEvents([&] { return !manager.IsLoading(); }, 30s));
  const int32_t now = static_cast<int32_t>(std::time(nullptr)) + 60;
  std::string query = FBFeedSession::PageQuery(now, 200);
  const std::string reply = OffUiThread([&] { return HttpGetBody(FqlUrlForQuery(query)); });
  std::map<int64_t, jwtalk::Feed> stories;
  for (jwtalk::Feed& feed : ParseStreamPosts(reply, *manager.Snapshot(), nullptr, true)) {
    stories.try_emplace(feed.id, std::move(feed));
  }
  return stories;
}

// The newest demo status (story 50) forwards another friend's status (story 49): a forward of
// it names both statuses and their authors, by the service's ids, and the root's text.
inline void ExpectTheDemoForward(jwtalk::Feed forward, jwtalk::Feed root) {
  ASSERT_TRUE(forward.ParseContent());
  ASSERT_TRUE(root.ParseContent());
  ASSERT_EQ(forward.stype, 502);
  EXPECT_EQ(forward.objid, 50) << "dID";
  EXPECT_EQ(root.objid, 49);
  EXPECT_EQ(root.reid, 0) << "the root is no forward";
  EXPECT_EQ(forward.reid, 49);
  EXPECT_EQ(forward.ownerid, -root.actor) << "the root's author by the service's id";
  EXPECT_NE(forward.ownerid, -forward.actor) << "another friend's status";
  EXPECT_EQ(forward.ownername, root.actorname);
  EXPECT_EQ(forward.reraw, root.statusraw);
  EXPECT_EQ(forward.retitle, root.title);
  EXPECT_TRUE(forward.statusraw.ends_with("Transfer from" + root.actorname + ":" + root.statusraw))
      << forward.statusraw;
  EXPECT_EQ(forward.webtitle, forward.statusraw);
}

}  // namespace kerv
