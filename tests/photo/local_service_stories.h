#pragma once

// The stories of the local service's news feed as the web stream gives them: its first page,
// each post made into an item by the shipped story templates. Call off no thread but the UI
// thread, with the service settings pointed at the service.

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

namespace photo_test {

inline std::map<int64_t, jwtalk::Feed> WebStreamStories(
    const testing_support::LocalService& service) {
  using namespace std::chrono_literals;
  kerv::FBUserConfigInfo::Instance().SetDataPath(
      testing_support::FixturePath("../../data/story").lexically_normal().string());
  const std::string token = kerv::DemoAccessToken(service);
  EXPECT_FALSE(token.empty());
  kerv::FBUserConfigInfo::Instance().SetAccessToken(token);
  kerv::FBDataManager& manager = kerv::FBDataManager::Instance();
  manager.LoadFriends();
  EXPECT_TRUE(
      testing_support::WaitUntilProcessingEvents([&] { return !manager.IsLoading(); }, 30s));
  const int32_t now = static_cast<int32_t>(std::time(nullptr)) + 60;
  std::string query = kerv::FBFeedSession::PageQuery(now, 200);
  const std::string reply =
      kerv::OffUiThread([&] { return kerv::HttpGetBody(kerv::FqlUrlForQuery(query)); });
  std::map<int64_t, jwtalk::Feed> stories;
  for (jwtalk::Feed& feed : kerv::ParseStreamPosts(reply, *manager.Snapshot(), nullptr, true)) {
    stories.try_emplace(feed.id, std::move(feed));
  }
  return stories;
}

}  // namespace photo_test
