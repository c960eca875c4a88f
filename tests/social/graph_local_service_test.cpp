// The Graph layer against the local service's web half: the friends multiquery, the friends'
// status, a news-feed page, the comments of a story, a note, the notification counter, a link
// share and the long-lived token exchange, each through the client code that sends it; the
// service's request log shows the exact query texts and holds no token or secret, and every
// address the service answers is whole.

#include "base/http_req.h"
#include "base/jwapi/json_text.h"
#include "graph_test_support.h"
#include "local_service_stories.h"
#include "local_service_web.h"
#include "social/fb_data_manager.h"
#include "social/fb_feed_session.h"
#include "social/fb_user_config_info.h"
#include "social/feed_page_parse.h"
#include "social/feed_comments.h"
#include "social/fb_rest_api.h"
#include "social/friends_status.h"
#include "social/graph_note.h"
#include "social/graph_posts.h"
#include "social/graph_request.h"
#include "support/local_service.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kerv {
namespace {

using namespace std::chrono_literals;
using testing_support::LocalService;

// Runs the client code against one web-only service shared by the suite, with fresh settings and a
// fresh token for each test. FBDataManager and FBUserConfigInfo are single instances that outlive
// a test, so TearDown clears their data and their callbacks; a callback left in place would still
// refer to locals of a finished test.
class GraphOnLocalService : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing_support::TempDir();
    service_ = new LocalService(dir_->path() / "service",
                                {.half = LocalService::Half::kWebOnly, .peers = false});
    // The result is kept and not asserted here, so that SetUp can fail each test together with the
    // service's output.
    started_ = service_->Start();
  }
  static void TearDownTestSuite() {
    // The service was given a directory inside dir_, so it has to go before the directory does.
    delete service_;
    delete dir_;
  }

  void SetUp() override {
    ASSERT_TRUE(started_) << "the local service did not start:\n" << service_->ReadOutput();
    // The service serves the whole suite; each test counts only its own requests.
    WebRequestLog(*service_).Clear();
    // The waits below process Qt events, which needs an application object.
    EnsureQtApp();
    settings_ = std::make_unique<ScopedLocalServiceSettings>(*service_);
    token_ = DemoAccessToken(*service_);
    ASSERT_FALSE(token_.empty());
    // The client code takes its token from this shared instance, so it must be set before a test
    // sends its first request.
    FBUserConfigInfo::Instance().SetAccessToken(token_);
  }
  void TearDown() override {
    FBDataManager::Instance().Reset();
    FBDataManager::Instance().WhenFriendsLoaded = nullptr;
    FBUserConfigInfo::Instance().ClearAccessToken();
    FBUserConfigInfo::Instance().WhenToken = nullptr;
    settings_.reset();
  }

  // The "q" of the last FQL request the service logged.
  std::string LastQuery() const {
    // The newest request is the last in the list. Calling back() on an empty vector is undefined,
    // hence the test for no requests.
    const std::vector<Json::Value> requests = WebRequestLog(*service_).Requests("/fql");
    return requests.empty() ? std::string() : requests.back()["query"]["q"].asString();
  }
  static std::string Me() { return std::to_string(LocalService::kDemoUid); }

  static testing_support::TempDir* dir_;
  static LocalService* service_;
  static bool started_;
  std::unique_ptr<ScopedLocalServiceSettings> settings_;
  std::string token_;
};

// Held as raw pointers so that the suite's teardown decides when they die, and not the destruction
// of statics at exit.
testing_support::TempDir* GraphOnLocalService::dir_ = nullptr;
LocalService* GraphOnLocalService::service_ = nullptr;
bool GraphOnLocalService::started_ = false;

TEST_F(GraphOnLocalService, TheFriendsMultiqueryFillsFriendsListsAndMembership) {
  FBDataManager& manager = FBDataManager::Instance();
  std::string loaded_id;
  // The callback writes to a local variable, and a non-empty id is the sign that loading has
  // finished.
  manager.WhenFriendsLoaded = [&](const std::string& my_id) { loaded_id = my_id; };
  manager.LoadFriends();
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return !loaded_id.empty(); }, 20s));

  // The logged text must equal the client's own query to the last byte, including the final line
  // feed, which shows that encoding and decoding lose nothing.
  EXPECT_EQ(LastQuery(), FBDataManager::FriendsQuery());
  EXPECT_TRUE(LastQuery().ends_with("}\n")) << "the compact writer's final line feed";
  const FBFriendData& data = manager.data();
  EXPECT_EQ(data.me.name, "Demo User");
  EXPECT_EQ(data.friends.size(), 40U);
  EXPECT_EQ(data.lists.size(), 4U);
  EXPECT_NE(manager.LookupUser(data.me.id), nullptr) << "the own id is found";
  // Summed over the friends, because one friend can be in several lists and another in none.
  size_t listed = 0;
  for (const FBUserRecord& user : data.friends) {
    listed += user.GetListNames().size();
  }
  EXPECT_EQ(listed, 40U) << "one list name per membership row";
}

// The smallest data sets start too: a user without a friend, or with one, is answered the
// friends query with what there is.
TEST(GraphOnSmallLocalService, NoFriendAndOneFriendAreAnsweredAsTheyAre) {
  // This test has no fixture, so it creates the Qt application, the service and the settings
  // itself and must also clear the shared instances itself.
  EnsureQtApp();
  for (const int friends : {0, 1}) {
    SCOPED_TRACE(friends);
    // Declared before the service so that it is destroyed after it.
    testing_support::TempDir dir;
    LocalService service(dir.path() / "service", {.half = LocalService::Half::kWebOnly,
                                                  .peers = false,
                                                  .friends = friends});
    ASSERT_TRUE(service.Start()) << service.ReadOutput();
    const ScopedLocalServiceSettings settings(service);
    FBUserConfigInfo::Instance().SetAccessToken(DemoAccessToken(service));
    FBDataManager& manager = FBDataManager::Instance();
    std::string loaded_id;
    manager.WhenFriendsLoaded = [&](const std::string& my_id) { loaded_id = my_id; };
    manager.LoadFriends();
    // This does not stop the test on failure, so the cleanup below still runs and the callback
    // does not outlive loaded_id.
    EXPECT_TRUE(
        testing_support::WaitUntilProcessingEvents([&] { return !loaded_id.empty(); }, 20s));
    EXPECT_EQ(manager.data().me.name, "Demo User");
    EXPECT_EQ(manager.data().friends.size(), static_cast<size_t>(friends));
    // The next round uses the same manager, so the friends of this one must be gone before it
    // starts.
    manager.Reset();
    manager.WhenFriendsLoaded = nullptr;
    FBUserConfigInfo::Instance().ClearAccessToken();
  }
}

TEST_F(GraphOnLocalService, ThePostsOfAPageConvertWithTheLoadedFriends) {
  FBDataManager& manager = FBDataManager::Instance();
  manager.LoadFriends();
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return !manager.IsLoading(); }, 20s));
  // The end of loading does not say that it succeeded, so the number of friends is checked before
  // the posts are converted.
  ASSERT_EQ(manager.data().friends.size(), 40U);

  // One minute ahead, so that stories stamped in the current second still fall before the page's
  // time limit.
  const int32_t now = static_cast<int32_t>(std::time(nullptr)) + 60;
  // Not const, because FqlUrlForQuery encodes the text in place.
  std::string query = FBFeedSession::PageQuery(now, 200);
  // The body is returned directly and not through a callback, so the call waits for the reply and
  // is kept off the thread that handles Qt events.
  const std::string reply = OffUiThread([&] { return HttpGetBody(FqlUrlForQuery(query)); });
  // The conversion works on a snapshot of the manager's data, so the friends had to be loaded
  // first.
  const std::vector<jwtalk::Feed> feeds =
      ParseStreamPosts(reply, *manager.Snapshot(), nullptr, /*own_posts_too=*/true);
  EXPECT_GT(feeds.size(), 40U) << "the demo stories are by the account and its friends";
  for (const jwtalk::Feed& feed : feeds) {
    EXPECT_LT(feed.actor, 0) << "user ids are held negated";
    EXPECT_GT(feed.time, 0);
  }
}

// The newest demo status forwards another friend's status, as the chat feed gives it too
// (FeedOnLocalService).
TEST_F(GraphOnLocalService, TheNewestStatusOfTheStreamNamesTheStatusItForwards) {
  const std::map<int64_t, jwtalk::Feed> stories = WebStreamStories(*service_);
  // Done ahead of the assertions, which leave the test on failure, so that later tests find an
  // empty data path in the shared instance either way.
  FBUserConfigInfo::Instance().SetDataPath({});
  // The map's at() throws for a missing key, so both stories are checked first.
  ASSERT_TRUE(stories.contains(50) && stories.contains(49));
  ExpectTheDemoForward(stories.at(50), stories.at(49));
}

TEST_F(GraphOnLocalService, FriendsStatusCarriesShowsAndTheWebClientVersion) {
  const std::vector<net::Status> statuses = OffUiThread([] { return RequestFriendsStatus(); });
  ASSERT_EQ(statuses.size(), 41U) << "the 40 friends and the account itself";
  EXPECT_EQ(LastQuery(),
            "SELECT uid,status,online_presence,about_me,sex FROM user WHERE uid IN (SELECT uid2 "
            "FROM friend WHERE uid1 = me()) or uid = me()");
  // A set is enough here: the test asks that offline and reachable friends both occur, not which
  // friend has which state.
  std::set<int> shows;
  for (const net::Status& status : statuses) {
    EXPECT_EQ(status.client_version, "webpager");
    EXPECT_EQ(status.jid.domain(), service_->Setting("chat_domain"));
    shows.insert(status.show);
  }
  EXPECT_TRUE(shows.contains(net::Status::kShowNone)) << "offline friends";
  EXPECT_TRUE(shows.contains(net::Status::kShowOnline) || shows.contains(net::Status::kShowAway));
}

TEST_F(GraphOnLocalService, APageOfTheNewsFeedAndTheCommentsOfAStory) {
  const int32_t now = static_cast<int32_t>(std::time(nullptr)) + 60;
  std::string page_query = FBFeedSession::PageQuery(now, 70);
  const Json::Value posts = OffUiThread([&] { return FqlQueryBlocking(FqlUrlForQuery(page_query)); });
  // The expected text is built anew, since page_query was encoded in place when the address was
  // made.
  EXPECT_EQ(LastQuery(), FBFeedSession::PageQuery(now, 70));
  ASSERT_TRUE(posts.isArray());
  ASSERT_EQ(posts.size(), 50U) << "the demo set's stories, all before now";
  for (Json::ArrayIndex i = 1; i < posts.size(); ++i) {
    // Newest first; two stories may share a second, so equal times are allowed.
    EXPECT_GE(posts[i - 1]["created_time"].asInt64(), posts[i]["created_time"].asInt64());
  }

  // The story with the most comments, asked for with the client's comment request.
  Json::ArrayIndex busiest = 0;
  for (Json::ArrayIndex i = 0; i < posts.size(); ++i) {
    // The strict comparison keeps the earlier index on a tie, which is the newer story.
    if (posts[i]["comments"]["count"].asInt() > posts[busiest]["comments"]["count"].asInt()) {
      busiest = i;
    }
  }
  const std::string post_id = posts[busiest]["post_id"].asString();
  jwtalk::Feed feed;
  // A post id is the author and the story's number joined by an underscore, and the feed holds the
  // author negated: 100001_7 would give actor -100001 and id 7.
  feed.actor = -std::stoll(post_id.substr(0, post_id.find('_')));
  feed.id = std::stoll(post_id.substr(post_id.find('_') + 1));
  std::string url;
  // RequestComments leaves the finished address in url, which is then fetched here to look at the
  // raw reply.
  RequestComments(feed, "10000", url);
  const std::string reply = OffUiThread([&] { return HttpGetBody(url); });
  EXPECT_NE(LastQuery().find("from comment where post_id = '" + post_id + "' limit 10000"),
            std::string::npos)
      << LastQuery();
  Json::Value results;
  ASSERT_TRUE(jwapi::ParseJsonText(reply, results)) << reply;
  ASSERT_FALSE(CheckGraphError(reply)) << reply;
  // The reply holds one named result set per query; indexing them by name keeps the checks
  // independent of their order.
  std::map<std::string, Json::Value> by_name;
  for (const Json::Value& set : results["data"]) {
    by_name[set["name"].asString()] = set["fql_result_set"];
  }
  // The count shown in the story's row must match the number of comments that are really
  // delivered.
  ASSERT_EQ(by_name["comments"].size(), posts[busiest]["comments"]["count"].asUInt());
  EXPECT_GT(by_name["comments"].size(), 0U);
  EXPECT_GT(by_name["actors"].size(), 0U) << "the commenters, read from #comments";
  EXPECT_TRUE(by_name["pages"].empty());
}

TEST_F(GraphOnLocalService, ANoteIsReadByItsIdAndAnUnknownOneLeavesEmptyTexts) {
  const int32_t now = static_cast<int32_t>(std::time(nullptr)) + 60;
  std::string page_query = FBFeedSession::PageQuery(now, 70);
  const Json::Value posts = OffUiThread([&] { return FqlQueryBlocking(FqlUrlForQuery(page_query)); });
  std::string blog_post;
  for (const Json::Value& post : posts) {
    // The loop does not stop at the first match, so the last such post in the reply is used.
    if (post["type"].asInt() == 66) {
      blog_post = post["post_id"].asString();
    }
  }
  ASSERT_FALSE(blog_post.empty()) << "the demo set has blog entries";
  // The number after the underscore is also the note's id, and the part before it is the writer's
  // uid, as checked below.
  const int64_t note_id = std::stoll(blog_post.substr(blog_post.find('_') + 1));

  NoteRecord note;
  OffUiThread([&] { RequestNote(note, note_id); });
  EXPECT_EQ(LastQuery(), NoteQuery(note_id));
  // The wording is spelled out as well, because comparing with NoteQuery alone would also accept a
  // changed query.
  EXPECT_EQ(LastQuery(), "SELECT uid, note_id, title, content_html, content, created_time, "
                         "updated_time FROM note WHERE note_id=\"" + std::to_string(note_id) + "\"");
  EXPECT_EQ(note.note_id, std::to_string(note_id));
  EXPECT_EQ(std::to_string(note.uid), blog_post.substr(0, blog_post.find('_')));
  EXPECT_FALSE(note.title.empty());
  EXPECT_FALSE(note.content.empty());
  EXPECT_TRUE(note.content_html.starts_with("<p>" + note.content + "</p>")) << note.content_html;
  EXPECT_GT(note.created_time, 0);

  // The same record is used again on purpose: an unknown id has to empty the texts of the earlier
  // note, while uid and created_time keep their old values.
  const NoteRecord before = note;
  OffUiThread([&] { RequestNote(note, 999999); });
  EXPECT_TRUE(note.title.empty() && note.content.empty() && note.note_id.empty());
  EXPECT_EQ(note.uid, before.uid) << "the numbers stay";
  EXPECT_EQ(note.created_time, before.created_time);
}

TEST_F(GraphOnLocalService, TheNotificationCounterRunsOnceAtATimeAndAgainAfterAnError) {
  FBRestApi api;
  // has_slots disconnects itself on destruction. The receiver is declared after api, so it goes
  // first, while the signal still exists.
  struct Counts : sigslot::has_slots<> {
    std::vector<int> seen;
    void On(int count) { seen.push_back(count); }
  } counts;
  api.SignalNotificationCount.connect(&counts, &Counts::On);
  // Counts the requests that reached the service since SetUp cleared the log, which tells a
  // suppressed call from one that was sent and failed.
  const auto asked = [&] { return WebRequestLog(*service_).Requests("/me/notifications").size(); };

  api.RequestNotificationCount();
  api.RequestNotificationCount();  // one runs: nothing more
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return !api.IsCounting(); }, 20s));
  EXPECT_EQ(counts.seen, std::vector<int>{3}) << "the demo account's three unread notices";
  EXPECT_EQ(asked(), 1U);

  // A service error (a token it does not know) reports nothing, and the next call asks again.
  FBUserConfigInfo::Instance().SetAccessToken("not-a-token");
  api.RequestNotificationCount();
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return !api.IsCounting(); }, 20s));
  // The failed request sends no signal, so the list keeps its single entry, but it does end the
  // counting state; otherwise the next call would be taken for a second one and skipped.
  EXPECT_EQ(counts.seen.size(), 1U);
  FBUserConfigInfo::Instance().SetAccessToken(token_);
  api.RequestNotificationCount();
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return !api.IsCounting(); }, 20s));
  EXPECT_EQ(counts.seen, (std::vector<int>{3, 3}));
  // The first call, the refused one and the last one; the call made while the first was running
  // never reached the service.
  EXPECT_EQ(asked(), 3U);
}

// The members that hold a picture or page address, in FQL rows and Graph objects.
bool IsAddressMember(const std::string& name) {
  static const std::set<std::string> kNames = {
      "pic_square", "pic_small", "pic_big", "pic",  "profile_url", "permalink", "href", "icon_url",
      "src_small",  "src",       "src_big", "link", "picture",     "source",    "url"};
  return kNames.contains(name);
}

// The address members of `value` and all it holds, with their paths.
void CollectAddresses(const Json::Value& value, const std::string& path,
                      std::vector<std::pair<std::string, std::string>>& found) {
  // Array elements add "[i]" to the path and members add ".name", so a row list [{"link": "x"}]
  // under path q yields "q[0].link" with "x". An address name that holds an object is searched
  // further: {"picture": {"url": "x"}} ends in ".picture.url". Numbers, nulls and empty strings
  // add nothing and end the recursion.
  if (value.isArray()) {
    for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
      CollectAddresses(value[i], path + "[" + std::to_string(i) + "]", found);
    }
  } else if (value.isObject()) {
    for (const std::string& name : value.getMemberNames()) {
      const Json::Value& member = value[name];
      if (member.isString() && IsAddressMember(name) && !member.asString().empty()) {
        found.emplace_back(path + "." + name, member.asString());
      } else {
        CollectAddresses(member, path + "." + name, found);
      }
    }
  }
}

// The service sends whole addresses, as the real one does: every picture and page address that
// the FQL reader and the Graph API answer.
TEST_F(GraphOnLocalService, EveryAddressTheReaderAndTheGraphAnswerIsWhole) {
  std::vector<std::pair<std::string, std::string>> addresses;
  for (const std::string query :
       {"SELECT uid, pic_square, pic_small, pic_big, pic, profile_url FROM user WHERE uid = me()",
        "SELECT post_id, permalink FROM stream WHERE source_id IN (SELECT uid2 FROM friend WHERE "
        "uid1 = me())",
        "SELECT pid, src_small, src, src_big FROM photo WHERE owner = 100001",
        "SELECT notification_id, href, icon_url FROM notification WHERE recipient_id = me()"}) {
    std::string sent = query;  // encoded in place
    const Json::Value rows = OffUiThread([&] { return FqlQueryBlocking(FqlUrlForQuery(sent)); });
    // An empty answer would add no addresses and leave nothing to check, so it fails at once and
    // names the query.
    ASSERT_TRUE(rows.isArray() && !rows.empty()) << query;
    CollectAddresses(rows, query, addresses);
  }
  // Each path ends in "?" or "&", so the token parameter can be appended as it is.
  for (const std::string path : {"me?", "me/home?limit=100&", "100001/photos?", "me/friends?",
                                 "me/notifications?include_read=1&"}) {
    const std::string reply = OffUiThread(
        [&] { return jwbase::GetUrlText(service_->web_url() + path + "access_token=" + token_); });
    Json::Value value;
    ASSERT_TRUE(jwapi::ParseJsonText(reply, value)) << path << ": " << reply;
    CollectAddresses(value, path, addresses);
  }
  std::set<std::string> kinds;  // the last member name of each path
  for (const auto& [path, address] : addresses) {
    // A member name follows the last dot, so "me?.data[0].picture" is noted as "picture".
    kinds.insert(path.substr(path.rfind('.') + 1));
    EXPECT_TRUE(IsWholeServiceAddress(*service_, address)) << path;
  }
  // The loop above says nothing about a member that never came, so the important ones must each
  // have been seen at least once.
  for (const char* kind : {"pic_square", "profile_url", "permalink", "src_big", "href", "icon_url",
                           "picture", "source", "link", "url"}) {
    EXPECT_TRUE(kinds.contains(kind)) << kind;
  }
}

TEST_F(GraphOnLocalService, AnUnknownQueryIsAnError) {
  std::string query = "SELECT secret FROM keys WHERE 1";
  const Json::Value rows = OffUiThread([&] { return FqlQueryBlocking(FqlUrlForQuery(query)); });
  // An error from the service comes back as a null value, which differs from the empty array of a
  // query without rows.
  EXPECT_TRUE(rows.isNull());
}

TEST_F(GraphOnLocalService, ALinkShareKeepsItsCommentWholeAndAnotherWallIsRefused) {
  // If the "&" were sent unescaped, the service would read the comment as "read this" and take the
  // rest as parameters of their own, replacing uid and the token.
  const std::string comment = "read this&uid=1&access_token=stolen";
  EXPECT_TRUE(OffUiThread(
      [&] { return PostLinkShare(Me(), token_, "https://example.org/a?b=1", comment); }));
  const std::vector<Json::Value> shares = WebRequestLog(*service_).Requests("/method/links.post");
  // Exactly one request, so the values checked below belong to this share.
  ASSERT_EQ(shares.size(), 1U);
  EXPECT_EQ(shares[0]["query"]["comment"].asString(), comment);
  EXPECT_EQ(shares[0]["query"]["uid"].asString(), Me());
  EXPECT_EQ(shares[0]["query"]["url"].asString(), "https://example.org/a?b=1");

  EXPECT_FALSE(OffUiThread([&] { return PostLinkShare("100001", token_, "https://a.org", ""); }))
      << "a REST error answers false";
  EXPECT_FALSE(OffUiThread([&] { return PostLinkShare(Me(), "not-a-token", "https://a.org", ""); }));
}

// Shares made in quick succession each become a story of their own: none is refused as a
// duplicate of one made in the same second.
TEST_F(GraphOnLocalService, ManySharesInAFewSecondsAreAllTaken) {
  constexpr int kShares = 100;
  // The whole series runs in one call off the UI thread, so the shares follow each other without a
  // gap. Successes are counted there and compared afterwards; a separate address for each share
  // keeps them distinct.
  const int taken = OffUiThread([&] {
    int count = 0;
    for (int i = 0; i < kShares; ++i) {
      count += PostLinkShare(Me(), token_, "https://example.org/" + std::to_string(i), "") ? 1 : 0;
    }
    return count;
  });
  EXPECT_EQ(taken, kShares);
}

TEST_F(GraphOnLocalService, TheLongLivedExchangeGivesANewTokenThatTheServiceTakes) {
  FBUserConfigInfo& info = FBUserConfigInfo::Instance();
  std::vector<std::pair<int, std::string>> answers;
  info.WhenToken = [&](int status, const std::string& token) { answers.emplace_back(status, token); };
  info.RequestLongLivedToken(token_);
  info.RequestLongLivedToken("not-a-token");
  // Both requests run at the same time, and their answers arrive through the one callback while
  // events are processed.
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return answers.size() == 2; }, 20s));

  // The answers can come in either order, so they are told apart by status. Two answers with the
  // same status would collapse into one entry and fail one of the checks below.
  std::map<int, std::string> by_status(answers.begin(), answers.end());
  ASSERT_TRUE(by_status.contains(200));
  ASSERT_TRUE(by_status.contains(400));
  EXPECT_EQ(by_status[400], "") << "a refused exchange gives no token";
  const std::string long_token = by_status[200];
  ASSERT_FALSE(long_token.empty());
  EXPECT_NE(long_token, token_);
  EXPECT_TRUE(OffUiThread([&] { return PostLinkShare(Me(), long_token, "https://a.org", ""); }))
      << "the service takes the new token";

  // No token, secret or key in the service's request log.
  const std::string log = WebRequestLog(*service_).Text();
  for (const std::string& secret :
       {token_, long_token, service_->Setting("app_secret"), service_->Setting("rest_secret")}) {
    EXPECT_EQ(log.find(secret), std::string::npos);
  }
}

}  // namespace
}  // namespace kerv
