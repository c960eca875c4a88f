/*
 * Checks how stream and status replies become feeds, and how a session asks for pages, latest
 * posts and own statuses. The parser tests pass JSON in directly. The session tests use a local
 * server whose handler records each query and answers with the current `reply_`, so a test sets
 * the reply, makes the request, waits for the signal and then compares the query. Each session
 * gets a clock fixed at kNow, which makes the query texts predictable. Friend data lives in a
 * shared manager, which the last test fills and then empties.
 */
#include "social/fb_feed_session.h"

#include "config/user_config_manager.h"
#include "graph_test_support.h"
#include "social/fb_data_manager.h"
#include "social/feed_page_parse.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kerv {
namespace {

using namespace std::chrono_literals;
using testing_support::HttpTestRequest;
using testing_support::HttpTestResponse;
using testing_support::HttpTestServer;
using testing_support::WaitUntilProcessingEvents;

// The present time for every session here. The stream posts below are older, while the status used
// in the last test is 100 seconds newer.
constexpr int64_t kNow = 1400000000;

// A status of the signed-in user (7) as the stream and status tables give it.
constexpr char kStreamReply[] = R"({"data":[
  {"post_id":"7_5","actor_id":7,"source_id":7,"created_time":1300000500,"updated_time":1300000500,
   "type":46,"message":"hello"},
  {"post_id":"7_6","actor_id":7,"source_id":7,"created_time":1300000400,"updated_time":1300000400,
   "type":46,"message":"older"}]})";

// Marks every item it finishes, so that a test sees the templates ran.
class MarkingTemplates final : public FeedTemplateSet {
 public:
  // The mark is visible on parsed statuses but not on the latest posts, where the session clears
  // `offline` again.
  bool ApplyTemplates(jwtalk::Feed& feed, std::vector<jwtalk::FeedReply>&) const override {
    feed.offline = true;
    return true;
  }
};

// Ids are negated in friend data, so uid 7 in a reply matches -7 here. There are no friends or
// pages, which leaves the author of any other id unknown.
FBFriendData OwnUser() {
  FBFriendData data;
  data.me.id = -7;
  data.me.name = "Me";
  return data;
}

TEST(ParseOwnStatuses, BuildsThePostIdFromUidAndStatusId) {
  EnsureQtApp();
  const MarkingTemplates templates;
  const auto feeds = ParseOwnStatuses(
      R"({"data":[{"status_id":5,"uid":7,"time":1300000000,"message":"hi"},
                  {"status_id":"x1","uid":8,"time":1300000001,"message":"not mine"}]})",
      OwnUser(), &templates);
  ASSERT_EQ(feeds.size(), 1u);  // uid 8 is nobody known
  EXPECT_EQ(feeds[0].actor, -7);
  EXPECT_EQ(feeds[0].time, 1300000000);
  EXPECT_TRUE(feeds[0].offline);
  EXPECT_NE(feeds[0].biz.find("5"), std::string::npos) << feeds[0].biz;
  // An error reply gives an empty list, the same as a reply with no usable rows.
  EXPECT_TRUE(ParseOwnStatuses(R"({"error":{"code":1}})", OwnUser(), &templates).empty());
}

TEST(ParseStreamPosts, OwnPostsOnlyWithTheFallBackAndABadPostDropsAlone) {
  EnsureQtApp();
  // The last argument decides whether the user's own posts are kept: the same reply gives none
  // with false and two with true. Parsing also works without templates.
  EXPECT_TRUE(ParseStreamPosts(kStreamReply, OwnUser(), nullptr, false).empty());
  EXPECT_EQ(ParseStreamPosts(kStreamReply, OwnUser(), nullptr, true).size(), 2u);
  // The first post has a number where a "7_5"-like text is needed. It is dropped, and the post
  // after it still comes through.
  const auto feeds = ParseStreamPosts(
      R"({"data":[{"post_id":7,"actor_id":7},{"post_id":"7_5","actor_id":7,"source_id":7,
                   "created_time":1,"type":46,"message":"m"}]})",
      OwnUser(), nullptr, true);
  EXPECT_EQ(feeds.size(), 1u);
}

class FBFeedSessionTest : public ::testing::Test {
 protected:
  FBFeedSessionTest() : service_(server_) {
    // Has to come before SetUser, so that the configuration of user "7" falls in the temporary
    // directory and not in the real data directory.
    setenv("XDG_DATA_HOME", data_home_.path().c_str(), 1);
    (void)user_config_.SetUser("7");
    server_.Handle("/fql", [this](const HttpTestRequest& request) {
      const std::string query = QueryOf(request.target)["q"];
      // The server answers while the test goes on, so `lock_` guards both the recorded queries and
      // the reply.
      std::lock_guard guard(lock_);
      queries_.push_back(query);
      return HttpTestResponse{.body = reply_};
    });
  }
  ~FBFeedSessionTest() override { user_config_.Reset(/*save=*/false); }

  // Returns a copy, so callers can index it without holding the lock while new queries arrive.
  [[nodiscard]] std::vector<std::string> Queries() {
    std::lock_guard guard(lock_);
    return queries_;
  }
  void SetReply(std::string reply) {
    std::lock_guard guard(lock_);
    reply_ = std::move(reply);
  }

  // Collects the batches of one signal.
  struct Batches : sigslot::has_slots<> {
    // Copies the batch, as the vector belongs to the sender. A Batches declared after its session
    // is destroyed first, and has_slots then disconnects it, so the session is not left with a
    // dangling receiver.
    void On(std::vector<jwtalk::Feed>& feeds) { received.push_back(feeds); }
    std::vector<std::vector<jwtalk::Feed>> received;
  };

  testing_support::TempDir data_home_;
  HttpTestServer server_;
  ScopedGraphService service_;
  jwtalk::UserConfigManager user_config_;
  std::shared_ptr<const FeedTemplateSet> templates_ = std::make_shared<MarkingTemplates>();
  std::mutex lock_;
  std::vector<std::string> queries_;
  std::string reply_ = R"({"data":[]})";
};

TEST_F(FBFeedSessionTest, TheFirstPageEverAsksForSeventyAndLaterPagesForTwoHundred) {
  {
    FBFeedSession session(&user_config_, templates_, [] { return kNow; });
    Batches pages;
    session.SignalNewsFeed.connect(&pages, &Batches::On);
    // Neither this call nor the repeated initial one may send anything, which the single recorded
    // query below confirms.
    session.RequestFeeds(/*initial=*/false);  // no first page yet: nothing
    session.RequestFeeds(/*initial=*/true);
    session.RequestFeeds(/*initial=*/true);  // one at a time
    ASSERT_TRUE(WaitUntilProcessingEvents([&] { return pages.received.size() == 1; }, 10s));
    ASSERT_EQ(Queries().size(), 1u);
    // Nothing is stored under kFirstNewsFeedKey yet, so this page is the small one of 70.
    EXPECT_EQ(Queries()[0], FBFeedSession::PageQuery(kNow, 70));
    EXPECT_NE(Queries()[0].find("type  FROM stream WHERE post_id IN ( SELECT post_id FROM "
                                "stream WHERE filter_key in (SELECT filter_key FROM "
                                "stream_filter WHERE uid=me()) AND is_hidden = 0 AND "
                                "created_time < 1400000000 limit 70 ) ORDER by created_time "
                                "DESC"),
              std::string::npos)
        << Queries()[0];
    // The key is stored as false once the first page has arrived. Presence is checked separately,
    // because the stored entry is what a later session finds.
    EXPECT_TRUE(user_config_.Has(FBFeedSession::kFirstNewsFeedKey));
    EXPECT_FALSE(user_config_.GetBool(FBFeedSession::kFirstNewsFeedKey));

    // The next older page asks for 200.
    session.RequestFeeds(/*initial=*/false);
    ASSERT_TRUE(WaitUntilProcessingEvents([&] { return pages.received.size() == 2; }, 10s));
    // The first page was empty, so no post moved the time bound: it is still kNow, and only the
    // limit changed.
    EXPECT_EQ(Queries()[1], FBFeedSession::PageQuery(kNow, 200));
  }
  // Shares only the configuration with the session above. Its first page already asks for 200, so
  // the choice outlasts a session.
  FBFeedSession next_session(&user_config_, templates_, [] { return kNow; });
  Batches pages;
  next_session.SignalNewsFeed.connect(&pages, &Batches::On);
  next_session.RequestFeeds(/*initial=*/true);
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return pages.received.size() == 1; }, 10s));
  EXPECT_EQ(Queries().back(), FBFeedSession::PageQuery(kNow, 200));
}

TEST_F(FBFeedSessionTest, AServiceErrorGivesAnEmptyPage) {
  SetReply(R"({"error":{"code":190}})");
  FBFeedSession session(&user_config_, templates_, [] { return kNow; });
  Batches pages;
  session.SignalNewsFeed.connect(&pages, &Batches::On);
  session.RequestFeeds(/*initial=*/true);
  // The signal still comes after an error, so a receiver waiting for the page is not left hanging.
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return pages.received.size() == 1; }, 10s));
  EXPECT_TRUE(pages.received[0].empty());
}

TEST_F(FBFeedSessionTest, LatestPostsAndOwnStatusesReachTheirSignals) {
  FBFeedSession session(&user_config_, templates_, [] { return kNow; });
  Batches latest;
  Batches own;
  session.SignalRefresh.connect(&latest, &Batches::On);
  session.SignalOwnStatuses.connect(&own, &Batches::On);
  // The signed-in user, as the friend data knows it.
  SetReply(kStreamReply);
  {
    // The own record comes through the real load path, from another service.
    HttpTestServer friends;
    friends.Serve("/fql", {.body = R"({"data":[{"name":"MyInfo","fql_result_set":[{"uid":7}]}]})"});
    // Sends only the friend load to the second server. The session's own requests need the address
    // saved here, so it is put back below.
    GraphSettings settings = GetGraphSettings();
    const std::string saved = settings.graph_api;
    settings.graph_api = friends.Url("");
    SetGraphSettings(settings);
    FBDataManager::Instance().LoadFriends();
    // The load must be over before the address is restored and `friends` is destroyed at the end
    // of the block.
    ASSERT_TRUE(
        WaitUntilProcessingEvents([&] { return !FBDataManager::Instance().IsLoading(); }, 10s));
    settings.graph_api = saved;
    SetGraphSettings(settings);
  }
  session.RequestLatestFeeds();
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return latest.received.size() == 1; }, 10s));
  EXPECT_EQ(Queries().back(), FBFeedSession::LatestQuery(kNow));
  // The latest posts include the present second (<=) and stop at 50, whereas pages ask for
  // strictly older posts.
  EXPECT_NE(Queries().back().find("AND created_time <= 1400000000 limit 50 )"), std::string::npos);
  // Both posts are by user 7, who is known only through the record loaded above.
  ASSERT_EQ(latest.received[0].size(), 2u);
  for (const jwtalk::Feed& feed : latest.received[0]) {
    EXPECT_FALSE(feed.offline);  // set by the templates, cleared for the refresh
  }

  SetReply(R"({"data":[{"status_id":5,"uid":7,"time":1400000100,"message":"new"}]})");
  // No status has been received yet, so "newer" is counted from the clock, 1400000000.
  session.RequestOwnStatuses(/*newer=*/true);
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return own.received.size() == 1; }, 10s));
  EXPECT_EQ(Queries().back(),
            "SELECT message, place_id, source, status_id, time, uid FROM status WHERE uid = me() "
            "AND time > 1400000000 ORDER by time DESC");
  ASSERT_EQ(own.received[0].size(), 1u);
  // The bound now comes from the status just received, 1400000100, and no longer from the clock.
  session.RequestOwnStatuses(/*newer=*/false);
  ASSERT_TRUE(WaitUntilProcessingEvents([&] { return own.received.size() == 2; }, 10s));
  EXPECT_NE(Queries().back().find("AND time < 1400000100"), std::string::npos);  // mark moved
  // The shared manager outlives this test, so user 7 must not remain for the tests that follow.
  FBDataManager::Instance().Reset();
}

}  // namespace
}  // namespace kerv
