/*
 * Tests reading comments and friends' statuses and sending posts, with a local HTTP server in
 * place of the service. The reading tests hand canned JSON straight to the parsers and check how
 * comments are joined to their authors. The GraphQueryTest cases send real requests from a second
 * thread, then look at what the server recorded. Together they fix both the exact request texts
 * and the replies that count as success.
 */
#include "social/feed_comments.h"

#include "base/jwapi/json_text.h"
#include "graph_test_support.h"
#include "social/feed.h"
#include "social/friends_status.h"
#include "social/graph_posts.h"
#include "social/graph_request.h"

#include <gtest/gtest.h>

#include <future>

namespace kerv {
namespace {

using testing_support::HttpTestRequest;
using testing_support::HttpTestResponse;
using testing_support::HttpTestServer;

// The story behind the expected addresses: actor -7 without its sign, then id 5, gives the post id
// "7_5" seen in the query and in the comment path.
jwtalk::Feed Story() {
  jwtalk::Feed feed;
  feed.id = 5;
  feed.actor = -7;
  feed.biz = "5_46_7";
  return feed;
}

// Author 123 is found among the actors and 456 among the pages. 999 is in neither set, so the
// third comment has no author to show.
constexpr char kCommentsReply[] = R"({"data":[
  {"name":"comments","fql_result_set":[
    {"fromid":123,"time":1300000000,"text":"a<b","id":"c1"},
    {"fromid":456,"time":1300000001,"text":"page says","id":"c2"},
    {"fromid":999,"time":1300000002,"text":"nobody","id":"c3"}]},
  {"name":"actors","fql_result_set":[
    {"uid":123,"name":"Ann & Co","pic_square":"https://img.test/a.jpg"}]},
  {"name":"pages","fql_result_set":[
    {"page_id":456,"name":"The Page","pic_square":"https://img.test/p.jpg"}]}]})";

TEST(BuildFeedReplies, MakesOneReplyPerCommentWhoseAuthorIsKnown) {
  HttpTestServer server;
  // Built after the server and therefore destroyed before it, so the server is there for as long
  // as the service object is.
  const ScopedGraphService service(server);
  std::vector<jwtalk::FeedReply> replies(3);  // emptied first
  BuildFeedReplies(kCommentsReply, Story(), replies);
  ASSERT_EQ(replies.size(), 2u);

  const jwtalk::FeedReply& user = replies[0];
  EXPECT_EQ(user.fid, 5);
  EXPECT_EQ(user.rid, 0);
  EXPECT_EQ(user.ruid, -123);
  EXPECT_EQ(user.timestamp, 1300000000);
  EXPECT_EQ(user.text, "a<b");
  EXPECT_EQ(user.biz, "5_46_7");
  // Text and name are escaped twice: "a<b" becomes "a&lt;b" and then "a&amp;lt;b". The time goes
  // from seconds to milliseconds by a factor of 1000, and ui is the author's id without the minus.
  EXPECT_EQ(user.content,
            "<reply><ui>123</ui><qcon>a&amp;lt;b</qcon><tu>https://img.test/a.jpg</tu>"
            "<rt>1300000000000</rt><un>Ann &amp;amp; Co</un></reply>");
  // A page author is negated just like a user, so code reading ruid sees one sign for both.
  EXPECT_EQ(replies[1].ruid, -456);
  EXPECT_NE(replies[1].content.find("<un>The Page</un>"), std::string::npos);
}

TEST(BuildFeedReplies, TheRowTemplateIsExact) {
  HttpTestServer server;
  const ScopedGraphService service(server);
  // Compared character by character, because spacing and attribute order are part of the expected
  // result. With the argument true the reply link is included, wrapped in the NOT_SELF section.
  EXPECT_EQ(CommentRowTemplate(/*with_reply_link=*/true),
            "<table><tr><td width=\"40px\"><img width=\"30px\" margin=\"-2\" src=\"{{tu}}\" "
            "href=\"http://www.social.test/{{ui}}\"/></td><td line-height=\"7px\" "
            "right-margin=\"17px\"><font height=\"12px\"><a "
            "href=\"http://www.social.test/{{ui}}\">{{un}}</a> </font><font height=\"12px\" "
            "color=\"#A0A0A0\">{{rt:x-time}}<br/></font><font height=\"12px\">{{qcon}}"
            "{{#NOT_SELF}} <a href=\"jw://replytofeed/{{ui}}|{{un}}\"> </a> {{/NOT_SELF}}"
            "</font></td></tr></table>");
  std::vector<jwtalk::FeedReply> replies;
  BuildFeedReplies(kCommentsReply, Story(), replies);
  ASSERT_FALSE(replies.empty());
  EXPECT_EQ(replies[0].htmltpl, CommentRowTemplate(true));
}

TEST(BuildFeedReplies, NoAuthorsGiveNothingAndAServiceErrorKeepsTheOldList) {
  // Starts with two old entries to tell the outcomes apart: an error reply leaves both in place,
  // while a valid reply without a known author empties the list.
  std::vector<jwtalk::FeedReply> replies(2);
  BuildFeedReplies(R"({"error":{"code":4}})", Story(), replies);
  EXPECT_EQ(replies.size(), 2u);
  BuildFeedReplies(R"({"data":[{"name":"comments","fql_result_set":[{"fromid":1,"time":2}]},
                               {"name":"actors","fql_result_set":[]},
                               {"name":"pages","fql_result_set":[]}]})",
                   Story(), replies);
  EXPECT_TRUE(replies.empty());
  // A row that does not convert is dropped, the others stay.
  BuildFeedReplies(R"({"data":[{"name":"comments","fql_result_set":[{"fromid":"x"},
                                 {"fromid":1,"time":2,"text":"t"}]},
                               {"name":"actors","fql_result_set":[{"uid":1,"name":"n"}]}]})",
                   Story(), replies);
  // The row with fromid "x" is lost alone. This reply also has no "pages" set at all, which does
  // not stop the actors from being matched.
  EXPECT_EQ(replies.size(), 1u);
}

TEST(ReadFriendsStatus, StatusTextAndShowFollowTheRow) {
  HttpTestServer server;
  const ScopedGraphService service(server);
  Json::Value rows;
  // The rows step through the fallbacks: a message, an empty message with about_me behind it, a
  // null status with nothing behind it, and a row with only a uid.
  ASSERT_TRUE(jwapi::ParseJsonText(R"([
    {"uid":11,"status":{"message":"busy day"},"online_presence":"active","about_me":"me"},
    {"uid":12,"status":{"message":""},"online_presence":"idle","about_me":"hi"},
    {"uid":13,"status":null,"online_presence":"offline","about_me":""},
    {"uid":14}])",
                                   rows));
  const std::vector<net::Status> statuses = ReadFriendsStatus(rows);
  ASSERT_EQ(statuses.size(), 4u);
  // An empty message gives way to about_me, hence "hi". The presence maps active to 5, idle to 3,
  // and offline or absent to 0.
  const std::pair<const char*, int> expected[] = {{"busy day", 5}, {"hi", 3}, {"", 0}, {"", 0}};
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(statuses[i].status, expected[i].first);
    EXPECT_EQ(statuses[i].rich_status, expected[i].first);
    EXPECT_EQ(statuses[i].show, expected[i].second);
    // True even for the offline row, so a reader has to take the presence from show and not from
    // available.
    EXPECT_TRUE(statuses[i].available);
    EXPECT_TRUE(statuses[i].status_present);
    EXPECT_TRUE(statuses[i].capabilities_present);
    EXPECT_EQ(statuses[i].client_version, "webpager");
  }
  // The address is built from the negated uid: 11 becomes -11.
  EXPECT_EQ(statuses[0].jid.Str(), "-11@chat.test");
  EXPECT_TRUE(ReadFriendsStatus(Json::Value()).empty());
}

// The query texts as the service receives them.
class GraphQueryTest : public ::testing::Test {
 protected:
  // By default each query gets an empty but valid result, so a test that cares only about the
  // request needs no reply of its own. server_ must be declared before service_, since members are
  // built in declaration order.
  GraphQueryTest() : service_(server_) { server_.Serve("/fql", {.body = R"({"data":[]})"}); }
  // Gives an empty string when nothing has been requested, so a comparison fails cleanly instead
  // of reading an empty optional.
  [[nodiscard]] std::string LastQuery() const {
    const auto request = server_.LastRequest("/fql");
    return request ? QueryOf(request->target)["q"] : std::string();
  }
  // Runs f on another thread and waits for its result. The async policy is needed: a deferred call
  // would run on the calling thread inside get(), which also passes on any exception.
  template <class F>
  static auto OffUiThread(F f) {
    return std::async(std::launch::async, f).get();
  }

  HttpTestServer server_;
  ScopedGraphService service_;
};

TEST_F(GraphQueryTest, CommentsAndFriendsStatusQueries) {
  // RequestComments hands back an address through url, and HttpGetBody then fetches it.
  std::string url;
  RequestComments(Story(), "10000", url);
  EXPECT_EQ(OffUiThread([&] { return HttpGetBody(url); }), R"({"data":[]})");
  EXPECT_EQ(QueryOf(server_.LastRequest("/fql")->target)["access_token"], "TOKEN1");
  // Three queries travel as one JSON object with its names in sorted order. The actors and pages
  // queries take their ids from the #comments result, and the closing newline belongs to the
  // expected text.
  EXPECT_EQ(LastQuery(),
            "{\"actors\":\"SELECT uid,username,name,pic_small,pic_big,pic_square,pic,profile_url "
            "from user where uid IN (SELECT fromid FROM #comments)\",\"comments\":\"SELECT "
            "post_id,fromid,time,text,id,username from comment where post_id = '7_5' limit "
            "10000\",\"pages\":\"SELECT page_id,username,name,pic_small,pic_big,pic_square,pic,"
            "page_url from page where page_id IN (SELECT fromid FROM #comments)\"}\n");

  EXPECT_TRUE(OffUiThread([] { return RequestFriendsStatus(); }).empty());
  EXPECT_EQ(LastQuery(),
            "SELECT uid,status,online_presence,about_me,sex FROM user WHERE uid IN (SELECT uid2 "
            "FROM friend WHERE uid1 = me()) or uid = me()");
}

TEST_F(GraphQueryTest, PostsAnswerTrueOnlyForARealNewId) {
  struct Case {
    const char* reply;
    bool ok;
  };
  // Success needs JSON with a non-empty id. The error text "no id" and the plain text "id but not
  // json" would both fool a simple search for "id".
  const Case cases[] = {
      {R"({"id":"7_5_99"})", true},
      {R"({"id":""})", false},
      {R"({"error":{"code":200,"message":"no id"}})", false},
      {"id but not json", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    server_.Serve("/7_5/comments", {.body = c.reply});
    server_.Serve("/me/feed", {.body = c.reply});
    // The text holds a blank, "&" and "=", the characters that would break an unescaped form body.
    EXPECT_EQ(OffUiThread([] { return PostComment(Story(), "TOKEN1", "a b&uid=1"); }), c.ok);
    EXPECT_EQ(OffUiThread([] { return PostToFeed("me", "TOKEN1", "hello"); }), c.ok);
  }
  // The token and the text travel in the body, never in the address.
  const auto comment = server_.LastRequest("/7_5/comments");
  EXPECT_EQ(comment->method, "POST");
  EXPECT_EQ(comment->target, "/7_5/comments");
  EXPECT_EQ(comment->Header("content-type"), "application/x-www-form-urlencoded");
  // The blank turns into "+", "&" into "%26" and "=" into "%3D", so the body still has exactly two
  // fields.
  EXPECT_EQ(comment->body, "access_token=TOKEN1&message=a+b%26uid%3D1");
  const auto post = server_.LastRequest("/me/feed");
  EXPECT_EQ(post->method, "POST");
  EXPECT_EQ(post->target, "/me/feed");
  EXPECT_EQ(post->body, "access_token=TOKEN1&message=hello");
}

TEST_F(GraphQueryTest, ALinkShareCommentCannotOverrideTheOtherParameters) {
  // This call answers a bare 1 on success, unlike the posts above, which answer with an object
  // holding an id.
  server_.Serve("/method/links.post", {.body = "1"});
  // The comment and the link both contain "&" and "=". Unescaped, they would add a second uid and
  // access_token to the address.
  EXPECT_TRUE(OffUiThread([] {
    return PostLinkShare("77", "TOKEN1", "http://x.test/?a=1&b=2", "nice&uid=9&access_token=T2");
  }));
  const auto params = QueryOf(server_.LastRequest("/method/links.post")->target);
  EXPECT_EQ(params.at("uid"), "77");
  EXPECT_EQ(params.at("access_token"), "TOKEN1");
  EXPECT_EQ(params.at("comment"), "nice&uid=9&access_token=T2");
  EXPECT_EQ(params.at("url"), "http://x.test/?a=1&b=2");
  EXPECT_EQ(params.at("format"), "json");

  // Failure comes in two shapes, a flat error_code and a nested error object, and an empty reply
  // counts as failure too.
  for (const char* refused :
       {R"({"error_code":100,"error_msg":"bad"})", R"({"error":{"code":190}})", ""}) {
    SCOPED_TRACE(refused);
    server_.Serve("/method/links.post", {.body = refused});
    EXPECT_FALSE(OffUiThread([] { return PostLinkShare("77", "TOKEN1", "http://x.test/", ""); }));
  }
}

}  // namespace
}  // namespace kerv
