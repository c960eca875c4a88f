// The comment list against the local service's web half: the comments multiquery, its rows,
// the view-all bar, a refused fetch, the newer-comments fetch that a realtime notice starts,
// and a list that goes while its fetch is on the way.

#include "feed/feed_reply_list.h"

#include "base/async_http_request.h"
#include "base/http_req.h"
#include "feed/feed_reply_row.h"
#include "feed_test_env.h"
#include "local_service_web.h"
#include "social/fb_user_config_info.h"
#include "social/feed_comments.h"
#include "support/http_test_server.h"
#include "support/local_service.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "ui/ui_clock.h"

#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace std::chrono_literals;
using jwtalk::FeedReplyList;
using testing_support::LocalService;

class FeedReplyListOnService : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing_support::TempDir();
    service_ = new LocalService(dir_->path() / "service",
                                {.half = LocalService::Half::kWebOnly, .peers = false});
    started_ = service_->Start();
  }
  static void TearDownTestSuite() {
    delete service_;
    delete dir_;
  }

  void SetUp() override {
    ASSERT_TRUE(started_) << "the local service did not start:\n" << service_->ReadOutput();
    settings_ = std::make_unique<kerv::ScopedLocalServiceSettings>(*service_);
    token_ = kerv::DemoAccessToken(*service_);
    ASSERT_FALSE(token_.empty());
    kerv::FBUserConfigInfo::Instance().SetAccessToken(token_);
  }
  void TearDown() override {
    kerv::FBUserConfigInfo::Instance().ClearAccessToken();
    settings_.reset();
  }

  // A status of the demo user's with `comments` comments, as the feed session keeps it.
  jwtalk::Feed NewStory(int comments) {
    const std::string graph = jwbase::GetServiceSettings().graph_api;
    const std::string reply = kerv::OffUiThread(
        [&] { return jwbase::PostForm(graph + "me/feed", "message=walk&access_token=" + token_); });
    Json::Value value;
    EXPECT_TRUE(jwapi::ParseJsonText(reply, value)) << reply;
    const std::string post_id = value["id"].asString();
    for (int i = 1; i <= comments; ++i) {
      kerv::OffUiThread([&] {
        return jwbase::PostForm(graph + post_id + "/comments",
                                "message=comment" + std::to_string(i) + "&access_token=" + token_);
      });
    }
    jwtalk::Feed story;
    story.actor = LocalService::kDemoUid;
    story.id = std::stoll(post_id.substr(post_id.find('_') + 1));
    story.type = 5;
    story.stype = 502;
    story.biz = "1_" + std::to_string(story.id) + "_502_" + std::to_string(story.actor);
    story.replycount = comments;
    return story;
  }

  std::vector<Json::Value> CommentQueries() const {
    std::vector<Json::Value> queries;
    for (const Json::Value& request : kerv::WebRequestLog(*service_).Requests("/fql")) {
      Json::Value q;
      if (jwapi::ParseJsonText(request["query"]["q"].asString(), q)) queries.push_back(q);
    }
    return queries;
  }

  static testing_support::TempDir* dir_;
  static LocalService* service_;
  static bool started_;
  std::unique_ptr<kerv::ScopedLocalServiceSettings> settings_;
  std::string token_;
  feed_test::FakeFeedClient client;
};

testing_support::TempDir* FeedReplyListOnService::dir_ = nullptr;
LocalService* FeedReplyListOnService::service_ = nullptr;
bool FeedReplyListOnService::started_ = false;

TEST_F(FeedReplyListOnService, FetchesEveryCommentOfTheStoryAtOnce) {
  jwtalk::Feed story = NewStory(3);
  story.replycount = 4;  // the service knows one fewer than the stored count says
  FeedReplyList list(&story, nullptr, &client);
  list.SetReplyCount(4, 0);
  EXPECT_EQ(list.view_all_text(), QStringLiteral(" View all 4 Comments"));
  list.LoadComments();  // the bar's click while the fetch runs
  ASSERT_TRUE(
      testing_support::WaitUntilProcessingEvents([&] { return list.row_count() == 3; }, 20s));
  EXPECT_EQ(story.replycount, 3);
  EXPECT_EQ(list.row(0).reply().text, "comment1");
  EXPECT_EQ(list.row(2).reply().text, "comment3");
  EXPECT_EQ(list.row(0).number_text(), QString());  // fetched rows carry no number
  list.SetReplyCount(3, 0);
  EXPECT_FALSE(list.view_all_shown());

  const std::string post_id = kerv::GraphPostId(story);
  const std::vector<Json::Value> queries = CommentQueries();
  ASSERT_FALSE(queries.empty());
  EXPECT_EQ(queries.back()["comments"].asString(),
            "SELECT post_id,fromid,time,text,id,username from comment where post_id = '" + post_id +
                "' limit 10000");

  // Stored comments are numbered from the top, before the fetched ones.
  jwtalk::FeedReply stored;
  stored.fid = story.id;
  stored.rid = 1;
  stored.ruid = 1;
  stored.biz = story.biz;
  stored.content = "<reply><hcon>first</hcon></reply>";
  jwtalk::FeedReply second = stored;
  second.rid = 2;
  list.AddReplies({second, stored, stored});
  ASSERT_TRUE(
      testing_support::WaitUntilProcessingEvents([&] { return list.pending_count() == 0; }, 20s));
  ASSERT_EQ(list.row_count(), 5);
  EXPECT_EQ(list.row(0).number_text(), QStringLiteral("1\u697c"));
  EXPECT_EQ(list.row(1).number_text(), QStringLiteral("2\u697c"));
}

TEST_F(FeedReplyListOnService, ANoticeDuringAFetchGivesExactlyOneMoreFetch) {
  jwtalk::Feed story = NewStory(1);
  FeedReplyList list(&story, nullptr, &client);
  ASSERT_TRUE(
      testing_support::WaitUntilProcessingEvents([&] { return list.row_count() == 1; }, 20s));
  const size_t before = CommentQueries().size();
  list.LoadNewerComments();
  list.LoadNewerComments();
  list.LoadNewerComments();
  ASSERT_TRUE(
      testing_support::WaitUntilProcessingEvents([&] { return !list.newer_running(); }, 20s));
  const std::vector<Json::Value> queries = CommentQueries();
  ASSERT_EQ(queries.size(), before + 2);
  EXPECT_EQ(queries.back()["comments"].asString(),
            "SELECT post_id,fromid,time,text,id,username from comment where post_id = '" +
                kerv::GraphPostId(story) + "' AND time > " +
                std::to_string(list.loaded().back().timestamp));
}

// A graph service of its own for the test, refusing every comments query until it goes.
class RefusingGraph {
 public:
  RefusingGraph() {
    server.Serve("/fql", {.status = 500, .body = "{}"});
    jwbase::ServiceSettings settings = saved_;
    settings.graph_api = server.Url("/");
    jwbase::SetServiceSettings(settings);
    kerv::ResetGraphSettings();
  }
  ~RefusingGraph() {
    jwbase::SetServiceSettings(saved_);
    kerv::ResetGraphSettings();
  }

  testing_support::HttpTestServer server;

 private:
  jwbase::ServiceSettings saved_ = jwbase::GetServiceSettings();
};

TEST(FeedReplyList, ARefusedFetchLeavesTheListLoadingAndAGoneListGetsNothing) {
  feed_test::FakeFeedClient client;
  RefusingGraph graph;
  testing_support::HttpTestServer& server = graph.server;
  jwtalk::Feed story;
  story.actor = -5;
  story.id = 9;
  story.biz = "1_9_502_5";
  story.replycount = 2;
  {
    FeedReplyList list(&story, nullptr, &client);
    ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return list.fetch_done(); }, 20s));
    EXPECT_EQ(list.view_all_text(), QStringLiteral(" Loading..."));
    EXPECT_TRUE(list.view_all_shown());
    EXPECT_EQ(list.row_count(), 0);
  }
  // A list deleted while the service still holds the answer.
  server.Serve("/fql", {.body = "{}", .delay = 500ms});
  {
    FeedReplyList list(&story, nullptr, &client);
    ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
        [&] { return server.request_count("/fql") == 2; }, 20s));
  }
  // A request started after the list's is answered after it.
  jwbase::AsyncHttpRequest later;
  later.SetUrl(server.Url("/fql"));
  later.Start();
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return later.done(); }, 20s));
  EXPECT_EQ(server.request_count("/fql"), 3);
}

// A status of the user's own, and `count` stored comments on it: "comment 1" ...
jwtalk::Feed OwnStatus() {
  jwtalk::Feed story;
  story.actor = 5;
  story.id = 9;
  story.biz = "5_9_502_5";
  return story;
}

std::vector<jwtalk::FeedReply> StoredComments(const jwtalk::Feed& story, int count) {
  std::vector<jwtalk::FeedReply> replies;
  for (int rid = 1; rid <= count; ++rid) {
    replies.push_back(feed_test::StoredComment(story, rid, "comment " + std::to_string(rid)));
  }
  return replies;
}

// Comments handed over at once become rows a slice at a time: all of them, in order and
// numbered, and a list that goes before the last slice leaves nothing behind.
TEST(FeedReplyList, CommentsHandedOverAtOnceAllBecomeRowsInOrder) {
  feed_test::FakeFeedClient client;
  RefusingGraph graph;  // no fetched rows among them
  jwtalk::Feed story = OwnStatus();
  const std::vector<jwtalk::FeedReply> replies = StoredComments(story, 120);
  {
    FeedReplyList list(&story, nullptr, &client);
    list.AddReplies(replies);
    ASSERT_TRUE(
        testing_support::WaitUntilProcessingEvents([&] { return list.pending_count() == 0; }, 60s));
    ASSERT_EQ(list.row_count(), 120);
    for (int i : {0, 1, 59, 119}) {
      EXPECT_EQ(list.row(i).reply().rid, i + 1);
      EXPECT_EQ(list.row(i).number_text(), QString::number(i + 1) + QStringLiteral("\u697c"));
    }
  }
  {
    FeedReplyList list(&story, nullptr, &client);
    list.AddReplies(replies);
  }
  testing_support::WaitUntilProcessingEvents([] { return false; }, 50ms);
}

// The rows' scroll bar is hidden while they are made and shows 600 ms after their height last
// changed, only when they are taller than the list; it goes again once they fit.
TEST(FeedReplyList, TheScrollBarShowsAWhileAfterTheRowsOutgrowTheListAndGoesOnceTheyFit) {
  feed_test::FakeFeedClient client;
  RefusingGraph graph;
  ui::ManualClock clock;
  jwtalk::Feed story = OwnStatus();
  const std::vector<jwtalk::FeedReply> replies = StoredComments(story, 30);
  FeedReplyList list(&story, nullptr, &client);
  list.resize(400, 300);
  list.show();
  const QScrollBar& bar = list.rows().scroll_bar();
  list.AddReplies(replies);
  for (int turn = 0; turn < 1000 && list.pending_count() > 0; ++turn) {
    clock.Advance(1);
  }
  ASSERT_EQ(list.row_count(), 30);
  EXPECT_GT(bar.maximum(), 0) << "the rows are taller than the list";
  EXPECT_FALSE(bar.isVisibleTo(&list.rows()));
  clock.Advance(590);
  EXPECT_FALSE(bar.isVisibleTo(&list.rows()));
  clock.Advance(20);
  ASSERT_TRUE(bar.isVisibleTo(&list.rows()));
  const jwtalk::FeedReplyAddTableCtrl& last = list.row(29);  // on view: the list scrolled to it
  EXPECT_EQ(last.width(), list.rows().width() - bar.width()) << "the rows make room";

  list.resize(400, 4000);
  EXPECT_EQ(bar.maximum(), 0);
  EXPECT_TRUE(bar.isVisibleTo(&list.rows())) << "until the check";
  clock.Advance(600);
  EXPECT_FALSE(bar.isVisibleTo(&list.rows()));
  EXPECT_EQ(last.width(), list.rows().width());
}

}  // namespace
