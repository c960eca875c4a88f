// Both roads of the demo stories into the Client's feed database: the chat feed of the sign-on
// and the web stream's refresh give the same fifty stories, and each is stored once, the
// friends' activities under their own kinds (a shared album or note, which the web stream
// tells only as a shared link, excepted).
#include "app/client.h"
#include "app/feed_session_adapter.h"
#include "appdata/translation_catalogue.h"
#include "local_service_client.h"
#include "social/feed_session.h"
#include "storage/data_manager.h"
#include "support/local_service.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <string>

namespace jwtalk {
namespace {

using testing_support::LocalService;

int64_t QueryInt(const DataManager& data, const std::string& sql) {
  const auto db = data.OpenFeedDb();
  if (!db) {
    return -1;
  }
  SQLite::Statement query(*db, sql);
  return query.executeStep() ? query.getColumn(0).getInt64() : -1;
}

// The chat feed goes first, as after a password log-in, whose token for the web side comes
// after the sign-on; the web stream's refresh then gives every story again.
TEST(ClientFeedRoads, EachDemoStoryIsStoredOnceWhenTheChatFeedAndTheWebStreamBothGiveIt) {
  testing_support::TempDir dir;
  LocalService service(dir.path() / "service", {.peers = false});
  ASSERT_TRUE(service.Start()) << "the local service did not start:\n" << service.ReadOutput();
  const LocalServiceClientSetup setup(service, dir.path() / "home", "EN-US", appdata::kLangEnUs);
  const StoryFilesSetup story_files;
  ASSERT_TRUE(story_files.ok());

  FakeScheduler* clock = nullptr;
  ClientParts parts = LocalServiceClientParts(clock);
  parts.feed_session = MakeFeedSession;
  Client client(std::move(parts));
  client.Start(false, false, "");
  ASSERT_TRUE(client.CheckStart(LocalService::kDemoNode));
  ASSERT_TRUE(LogInDemoAccount(client, *clock));
  ASSERT_TRUE(WaitFor([&] { return clock->Has(Client::kFeedQueryTimer); }));
  clock->Fire(Client::kFeedQueryTimer);
  const DataManager& data = *client.GetDataManager();
  const std::string stories = "SELECT count(*) FROM feed WHERE id > 0";
  ASSERT_TRUE(WaitFor([&] { return QueryInt(data, stories) == 50; })) << QueryInt(data, stories);
  const std::string activities = "SELECT count(*) FROM feed WHERE id > 0 AND type = 2";
  const int64_t activity_count = QueryInt(data, activities);
  EXPECT_GT(activity_count, 0) << "the demo set has friend activities";

  // The token arrives, and the session's refresh asks the web stream for its newest stories.
  // The newest one is taken out of the store first: it comes back with the refresh, whose
  // stories are stored in one transaction, so the others are stored or refused by then.
  const std::string token = LoadDemoSocialProfile(service);
  ASSERT_FALSE(token.empty());
  client.SetAccessToken(jwbase::SecretString(token));
  const int64_t newest = QueryInt(data, "SELECT max(id) FROM feed WHERE id > 0");
  data.OpenFeedDb()->exec("DELETE FROM feed WHERE id = " + std::to_string(newest));
  client.GetFeedSession()->Session()->OnRefreshTimer();
  ASSERT_TRUE(WaitFor([&] {
    return QueryInt(data, "SELECT count(*) FROM feed WHERE id = " + std::to_string(newest)) > 0;
  })) << "the web stream's refresh did not store the newest story";

  // Each story once, the friends' activities under their own kinds. The shared album and the
  // shared note alone come twice: the web stream knows them only as shared links (107), a kind
  // with a key of its own.
  EXPECT_EQ(QueryInt(data, "SELECT count(DISTINCT id) FROM feed WHERE id > 0"), 50);
  const std::string alike_on_both_roads =
      " FROM feed WHERE id > 0 AND stype NOT IN (102, 104, 107)";
  EXPECT_EQ(QueryInt(data, "SELECT count(*)" + alike_on_both_roads),
            QueryInt(data, "SELECT count(DISTINCT id)" + alike_on_both_roads))
      << "a story stored twice";
  EXPECT_EQ(QueryInt(data, activities), activity_count);
}

}  // namespace
}  // namespace jwtalk
