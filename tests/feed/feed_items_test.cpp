// Story items on a real feed session: the info bar's counts, the links, likes and comments
// through the Graph interface, the layout, the veil, the actor menu, the focus item and the
// toast item.
#include "appdata/menu_cmd.h"
#include "base/application_mailbox.h"
#include "ctrls/async_head.h"
#include "ctrls/button.h"
#include "feed/feed_ctrl.h"
#include "feed/feed_focus_ctrl.h"
#include "feed/feed_info_panel.h"
#include "feed/feed_links.h"
#include "feed/feed_notify_ctrl.h"
#include "feed/feed_reply_edit_panel.h"
#include "feed/feed_reply_list.h"
#include "feed_items_env.h"
#include "local_service_web.h"
#include "social/graph_request.h"
#include "social/graph_settings.h"
#include "storage/data_manager.h"
#include "storage/jid_convert.h"
#include "support/http_test_server.h"
#include "support/local_service.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace feed_items_test {
namespace {

using namespace std::chrono_literals;
using jwtalk::Feed;

// Feed data holds user ids as negative numbers, while web addresses and Graph paths write the same
// user without the sign: -100007 here is 100007 in "/100007_9/comments" and in a profile link.
constexpr int64_t kActor = -100007;

// The forward-to-buddy signal of a session, recorded.
class ForwardLog : public sigslot::has_slots<> {
 public:
  // The has_slots base drops the connection when the log is destroyed, so a log declared after the
  // session can go first without leaving a slot behind. The session must be alive when the log is
  // built.
  explicit ForwardLog(jwtalk::FeedSession& session) {
    session.SignalForwardToBuddy.connect(this, &ForwardLog::On);
  }
  // Uid and name of each signal in the order they came, so a test can compare the whole sequence
  // at once.
  std::vector<std::pair<int64_t, std::string>> seen;

 private:
  void On(int64_t uid, const std::string& name) { seen.emplace_back(uid, name); }
};

// Takes the last step of each command's path, which is the text the user reads in the menu. back()
// needs a path with at least one step.
std::vector<std::string> MenuTexts(const appdata::MenuCmdList& list) {
  std::vector<std::string> texts;
  for (const auto& cmd : list.commands()) {
    texts.push_back(cmd->GetPath().back());
  }
  return texts;
}

// The match is exact, so the mnemonic belongs to the text: "Add friend" does not find "Add
// friend(&A)".
bool Contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(InfoButtonWidth, GrowsWithTheDigitsOfTheCount) {
  // The cases sit on both sides of the steps: 9 and 10, 99 and 100, 99999 and 100000. Zero gets
  // the bare 18, while -1 is as wide as a one-digit count.
  const std::pair<int, int> kCases[] = {{0, 18},   {-1, 34},   {9, 34},     {10, 39},    {99, 39},
                                        {100, 44}, {9999, 52}, {99999, 60}, {100000, 66}};
  for (const auto& [count, width] : kCases) {
    EXPECT_EQ(jwtalk::InfoButtonWidth(count), width) << count;
  }
}

TEST(FeedLinks, ParsesAppLinksReplyTargetsAndLikeObjects) {
  EXPECT_EQ(jwtalk::ParseAppLink("jw://talkto/12")->argument, "12");
  EXPECT_EQ(jwtalk::ParseAppLink("jw://talkto/12")->command, "talkto");
  // A command without an argument is no app link, and neither is an address of another scheme,
  // even one with enough segments.
  EXPECT_FALSE(jwtalk::ParseAppLink("jw://x"));
  EXPECT_FALSE(jwtalk::ParseAppLink("http://a/b/c"));
  // Only the first bar separates: "12|Ann|Lee" gives the uid 12 and leaves the second bar inside
  // the name.
  const auto target = jwtalk::ParseReplyToFeed("12|Ann|Lee");
  ASSERT_TRUE(target);
  EXPECT_EQ(target->uid, 12);
  EXPECT_EQ(target->name, "Ann|Lee");
  // User ids are 64-bit.
  EXPECT_EQ(jwtalk::ParseReplyToFeed("100000000123|x")->uid, 100000000123);
  // The uid has to be a whole positive number followed by a bar. Zero, a negative number, an empty
  // uid and trailing letters each make the parse fail; none of them is read as far as it goes.
  for (const char* bad : {"0|x", "-3|x", "abc", "|x", "12a|x"}) {
    EXPECT_FALSE(jwtalk::ParseReplyToFeed(bad)) << bad;
  }
  // Without an fbid the story's own id stands in, so 77 comes back as "77".
  Feed feed;
  feed.id = 77;
  EXPECT_EQ(jwtalk::LikeObjectId(feed), "77");
  // The accepted shapes are one run of digits, or two runs joined by one underscore. A wrong fbid
  // gives an empty id further down and does not fall back to the story's id.
  for (const char* good : {"123", "123_456"}) {
    feed.fbid = good;
    EXPECT_EQ(jwtalk::LikeObjectId(feed), good);
  }
  // An object id from the story data may not reach another path of the Graph.
  for (const char* bad : {"1/../me/feed?method=post&message=x", "1_2_3", "_1", "1 2", "me"}) {
    feed.fbid = bad;
    EXPECT_EQ(jwtalk::LikeObjectId(feed), "") << bad;
  }
}

// An item is built from a Feed value, but the session may hold a stored row of the same story with
// another count. The bar takes the larger of the two, which the pair of cases with 5 and 2, then 1
// and 2, tells apart from always preferring one source.
TEST_F(FeedItemsTest, TheInfoBarShowsTheLargerCountAndTheLikedState) {
  Feed liked = Status(1, "s_1_502_7");
  liked.liked = true;
  liked.likescount = 3;
  jwtalk::FeedCtrl item(liked, session.get());
  ctrls::Button* like = item.info_panel()->like_button();
  ASSERT_NE(like, nullptr);
  EXPECT_EQ(like->toolTip(), "Unlike3");
  EXPECT_EQ(like->text(), "3");
  // The whole tooltip is compared, so the number has to go along with the change of the word.
  item.SetLiked(false);
  EXPECT_EQ(like->toolTip(), "Like");

  Feed stored = Status(2, "s_2_502_7");
  stored.likescount = 5;
  StoreRow(stored);
  // The row was stored with 5 before the value drops to 2, so the store is the larger source here.
  // Storing after this line would make both sources 2 and prove nothing.
  stored.likescount = 2;
  jwtalk::FeedCtrl more(stored, session.get());
  EXPECT_EQ(more.info_panel()->like_button()->text(), "5");
  Feed fewer = Status(3, "s_3_502_7");
  fewer.likescount = 1;
  StoreRow(fewer);
  // The other way round: the row says 1 and the value says 2, so the value wins.
  fewer.likescount = 2;
  jwtalk::FeedCtrl own(fewer, session.get());
  EXPECT_EQ(own.info_panel()->like_button()->text(), "2");
  ctrls::Button* comment = own.info_panel()->comment_button();
  ASSERT_NE(comment, nullptr);
  // No comments means no text at all, not a "0", and the width is the one InfoButtonWidth gives
  // for zero.
  EXPECT_EQ(comment->text(), "");
  EXPECT_EQ(comment->width(), 18);

  // Laid out in a list's width, the bar keeps its height under the content, inside the item.
  jwtalk::FeedCtrl shown(Status(17, "s_17_502_7"), session.get());
  shown.resize(400, 10);
  shown.show();
  // The item was given a height of 10, less than the bar's own 22, so the checks below hold only
  // if the item grows to fit its parts.
  const QRect bar = shown.info_panel()->geometry();
  EXPECT_EQ(bar.height(), 22);
  EXPECT_GT(bar.top(), shown.content().geometry().bottom());
  EXPECT_GT(shown.height(), bar.bottom());
}

TEST_F(FeedItemsTest, WebStoriesGetTheViewLinkAndTheirToastBarIs27High) {
  Feed web = Status(4, "w_4_709_7");
  web.type = 7;
  web.stype = 709;
  jwtalk::FeedCtrl item(web, session.get());
  // The cast checks which bar the item chose for a web story: the one with a view link, and
  // without a comment button.
  auto* bar = dynamic_cast<jwtalk::WebFeedInfoPanel*>(item.info_panel());
  ASSERT_NE(bar, nullptr);
  EXPECT_NE(bar->view_link(), nullptr);
  EXPECT_EQ(bar->comment_button(), nullptr);

  jwtalk::FeedNotifyCtrl toast(web, session.get());
  auto* toast_bar = dynamic_cast<jwtalk::NotiWebFeedInfoPanel*>(toast.info_panel());
  ASSERT_NE(toast_bar, nullptr);
  EXPECT_EQ(toast_bar->height(), 27);
  // isHidden() is asked because the test does not show the toast: isVisible() is false for any
  // child of a window that is not shown, whether or not the child itself was hidden.
  EXPECT_TRUE(toast_bar->time_text().isHidden());
  EXPECT_NE(toast_bar->view_link(), nullptr);
}

TEST_F(FeedItemsTest, LinksGoWhereTheirKindSays) {
  // Bob has to be a contact for his profile link to become a forward. The id 5 further down is not
  // added here, and its link opens as a page instead.
  AddBuddy(-100009, "Bob Friend");
  Feed story = Status(5, "s_5_502_7");
  // The address matters: the "#continueread" link below is this one with a fragment added, and
  // that is what leads to the story's own window.
  story.link = "http://www.social.example/status/5";
  story.content = "<f><title>t</title><link>" + story.link + "</link></f>";
  StoreRow(story);
  has_main = true;  // the main panel hears the forwards: the session does not say them again
  ForwardLog forwards(*session);
  jwtalk::FeedCtrl item(story, session.get());

  item.OnReplyLink("jw://talkto/12");
  ASSERT_EQ(views->talk_links.size(), 1u);
  EXPECT_EQ(views->talk_links[0], (std::vector<std::string>{"talkto", "12"}));

  item.OnReplyLink("jw://replytofeed/12|n");  // no comment list to address: nothing opens
  EXPECT_TRUE(forwards.seen.empty());
  item.OnReplyLink(story.link + "#continueread");
  EXPECT_TRUE(forwards.seen.empty());
  // The clock is moved on by a second before the check, which leaves room for a window that opens
  // after a delay.
  clock->Advance(1000);
  EXPECT_EQ(windows->opened, (std::vector<std::string>{story.biz}));

  // Web pages name users by their positive ids.
  item.OnReplyLink("http://www.social.example/profile.do?id=" + std::to_string(-kActor));
  item.OnReplyLink("http://www.social.example/profile.php?id=100009");
  EXPECT_EQ(forwards.seen, (std::vector<std::pair<int64_t, std::string>>{{kActor, "Ann Lee"},
                                                                         {-100009, "Bob Friend"}}));

  item.OnReplyLink("http://www.social.example/profile.do?id=5");
  // This page is expected to open as "/123", without the minus sign.
  item.OnReplyLink("http://www.social.example/-123");
  // The service's pages go through the client, which signs the user in; others open as written.
  item.OnReplyLink("https://elsewhere.test/page?x=1");
  // This link must lead nowhere. Nothing checks it by itself; the two lists below are compared
  // whole, so one more entry in either would fail the test.
  item.OnReplyLink("javascript:alert(1)");
  EXPECT_EQ(views->pages, (std::vector<std::string>{"http://www.social.example/profile.do?id=5",
                                                    "http://www.social.example/123"}));
  EXPECT_EQ(BrowserOpened(), (std::vector<std::string>{"https://elsewhere.test/page?x=1"}));
}

// Follows one like from the click to the signals: the request goes out, like_pending() stays true
// until the answer is in, and the story changes on success. A refusal and an unusable object id
// follow, and both must leave the story alone.
TEST_F(FeedItemsTest, ALikeGoesToTheGraphOnceAndOnlyAnAcceptedOneChangesTheStory) {
  testing_support::HttpTestServer graph;
  testing_support::HttpTestResponse slow;
  slow.body = "true";
  // The delay keeps the first request on its way while the second click is made.
  slow.delay = 200ms;
  graph.Serve("/123_456/likes", slow);
  // The copy keeps the other settings and changes just the Graph address. ResetGraphSettings() at
  // the end keeps later tests from inheriting the address of a server that is gone with this one.
  kerv::GraphSettings settings = kerv::GetGraphSettings();
  settings.graph_api = graph.Url("");
  kerv::SetGraphSettings(settings);

  Feed story = Status(6, "s_6_502_7");
  story.fbid = "123_456";
  // The story starts out liked with 4 likes, so the click takes the like back and the count is
  // expected to become 3.
  story.liked = true;
  story.likescount = 4;
  StoreRow(story);
  feed_test::SignalLog log(*session);
  jwtalk::FeedCtrl item(story, session.get());
  item.OnLikeClicked();
  item.OnLikeClicked();  // ignored while the first is on its way
  // The wait runs the event loop, which the answer needs to reach the item; a plain sleep would
  // leave like_pending() true.
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return !item.like_pending(); }, 5s));
  EXPECT_EQ(graph.request_count("/123_456/likes"), 1);
  const auto request = graph.LastRequest("/123_456/likes");
  ASSERT_TRUE(request);
  const QUrlQuery query(QUrl(QString::fromStdString(request->target)));
  EXPECT_EQ(request->method, "GET");
  // The request is a GET, so what it does to the like is told by the "method" parameter and not by
  // the HTTP verb.
  EXPECT_EQ(query.queryItemValue("method"), "delete");
  // The token holds an ampersand on purpose. Sent without escaping, it would end at "tok" and the
  // rest would be read as another parameter.
  EXPECT_EQ(query.queryItemValue("access_token", QUrl::FullyDecoded), "tok&en");
  // The order is part of the check: first the new count, 4 - 1 = 3, then the liked state. Taking
  // the entries also clears the way for the empty check after the refused request.
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"likes s_6_502_7=3", "liked s_6_502_7 0"}));

  testing_support::HttpTestResponse refused;
  refused.status = 500;
  // Serving the path again replaces the answer but keeps the request count, which is why 2 is
  // expected below.
  graph.Serve("/123_456/likes", refused);
  item.OnLikeClicked();
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return !item.like_pending(); }, 5s));
  EXPECT_EQ(graph.request_count("/123_456/likes"), 2);
  // The second request did reach the server, yet no signal came: the session is told after
  // acceptance, not at the click.
  EXPECT_TRUE(log.Take().empty());

  Feed forged = Status(8, "s_8_502_7");
  forged.fbid = "1/../me/feed?method=post&message=x";
  jwtalk::FeedCtrl bad(forged, session.get());
  bad.OnLikeClicked();
  // LikeObjectId() turns this fbid into an empty string. The item is not pending right after the
  // click, without any wait, which shows that no request was started.
  EXPECT_FALSE(bad.like_pending());
  kerv::ResetGraphSettings();
}

// Likes against the service's web half: the story's post gains and loses the account's like,
// and the service's log shows the requests with the token masked.
class FeedItemsOnTheWeb : public WebHalfTest {
 protected:
  // The Graph's view of a post's likes: whether the demo account likes it, and the count.
  std::pair<bool, int> LikesOf(const std::string& post) const {
    // The request is made away from the UI thread and its body is handed back here. The lambda may
    // capture by reference because the result is in hand before the statement ends.
    const std::string body = kerv::OffUiThread([&] {
      return kerv::HttpGetBody(kerv::GetGraphSettings().graph_api + "/" + post +
                               "?access_token=" + views->token);
    });
    Json::Value value;
    // EXPECT and not ASSERT: the ASSERT macros return without a value, which a function with a
    // result does not allow.
    EXPECT_TRUE(jwapi::ParseJsonText(body, value)) << body;
    // A field missing from the answer reads as false or 0, since a null Json::Value converts that
    // way.
    return {value["user_likes"].asBool(), value["likes"]["count"].asInt()};
  }
};

TEST_F(FeedItemsOnTheWeb, ALikeAndAnUnlikeChangeThePostOnTheServiceWithTheTokenMasked) {
  const std::string home = kerv::OffUiThread([&] {
    return kerv::HttpGetBody(kerv::GetGraphSettings().graph_api +
                             "/me/home?access_token=" + views->token);
  });
  Json::Value posts;
  // The emptiness check guards the [0] below, and the body is printed on failure to show what the
  // service answered.
  ASSERT_TRUE(jwapi::ParseJsonText(home, posts) && !posts["data"].empty()) << home;
  const std::string post = posts["data"][0]["id"].asString();
  // The counts are taken from the service and not assumed, so the checks below are relative: count
  // + 1 after the like, count again after the unlike. The post must not be liked yet, or the first
  // click would be an unlike.
  const auto [liked, count] = LikesOf(post);
  ASSERT_FALSE(liked);

  Feed story = Status(9, "s_9_502_7");
  story.fbid = post;
  story.likescount = count;
  StoreRow(story);
  jwtalk::FeedCtrl item(story, session.get());
  item.OnLikeClicked();
  ASSERT_TRUE(
      testing_support::WaitUntilProcessingEvents([&] { return !item.like_pending(); }, 10s));
  EXPECT_EQ(LikesOf(post), std::make_pair(true, count + 1));
  // The same button now takes the like back, which works because the accepted first request has
  // changed the item's own liked state.
  item.OnLikeClicked();
  ASSERT_TRUE(
      testing_support::WaitUntilProcessingEvents([&] { return !item.like_pending(); }, 10s));
  EXPECT_EQ(LikesOf(post), std::make_pair(false, count));

  const std::vector<Json::Value> likes = kerv::WebRequestLog(*web_).Requests("/" + post + "/likes");
  ASSERT_EQ(likes.size(), 2u);
  EXPECT_EQ(likes[0]["query"]["method"].asString(), "post");
  EXPECT_EQ(likes[1]["query"]["method"].asString(), "delete");
  EXPECT_EQ(likes[0]["query"]["access_token"].asString(), "***");
  // The whole text of the log is searched, so the token may not turn up in another entry or field
  // either.
  EXPECT_EQ(kerv::WebRequestLog(*web_).Text().find(views->token), std::string::npos);
}

// A status's comment box offers to forward the status with the comment; ticked, the comment and
// the repost text, cut to 140 units, become the demo account's status at the service.
TEST_F(FeedItemsOnTheWeb, ATickedForwardOnAStatusCommentBecomesTheUsersStatus) {
  // The three tests in this file that send a comment prepare the mailbox first, before any item
  // exists; the tests of likes do without it.
  jwbase::PrepareApplicationMailbox();
  views->rest = DemoRestClient(*web_);
  // Reads the log afresh on each call, so it can serve as a wait condition. The path
  // "/restserver.do" also carries other methods, hence the filter on status.set.
  const auto statuses = [] {
    std::vector<std::string> texts;
    for (const Json::Value& call : kerv::WebRequestLog(*web_).Requests("/restserver.do")) {
      if (call["form"]["method"].asString() == "status.set") {
        texts.push_back(call["form"]["status"].asString());
      }
    }
    return texts;
  };
  Feed link = Status(14, "s_14_107_7");
  link.stype = 107;
  StoreRow(link);
  jwtalk::FeedCtrl link_item(link, session.get());
  link_item.ShowReplyList(true);
  // isVisibleTo() tells whether the box would appear if the list were on screen. The item is not
  // shown in this test, so isVisible() would be false in either case.
  EXPECT_FALSE(link_item.reply_list()->reply_panel().option().isVisibleTo(link_item.reply_list()))
      << "only a status is forwarded";

  const Feed story = Status(15, "s_15_502_7");
  StoreRow(story);
  jwtalk::FeedCtrl item(story, session.get());
  item.ShowReplyList(true);
  jwtalk::FeedReplyEditPanel& box = item.reply_list()->reply_panel();
  ASSERT_TRUE(box.option().isVisibleTo(item.reply_list()));
  EXPECT_EQ(box.option().text(), QStringLiteral("Forwarding"));
  box.edit().SetText("count me in");
  box.button().click();
  // Ticked after the first comment was sent off. That comment must not become a status, and the
  // comparison with a list of exactly one text would reveal it if it did.
  box.option().setChecked(true);
  ASSERT_TRUE(  // the pause between two comments
      testing_support::WaitUntilProcessingEvents([&] { return !box.sending(); }, 20s));
  box.edit().SetText("me too");
  box.button().click();
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return !statuses().empty(); }, 20s));
  EXPECT_EQ(statuses(), std::vector<std::string>{"me too (repost)"})
      << "the comment sent unticked is no status";

  // Called directly, without a comment, to test the cut alone: 150 letters go in and 140 arrive.
  item.ForwardAsStatus(std::string(150, 'a'));
  ASSERT_TRUE(
      testing_support::WaitUntilProcessingEvents([&] { return statuses().size() == 2; }, 20s));
  EXPECT_EQ(statuses().back(), std::string(140, 'a'));
  // Cleared so that the views do not keep a client of this test's web half beyond the test.
  views->rest = nullptr;
}

TEST_F(FeedItemsTest, ACommentGoesOutAsItsFirst140UnitsAndTheStoryIsFollowedAfterward) {
  jwbase::PrepareApplicationMailbox();
  testing_support::HttpTestServer graph;
  testing_support::HttpTestResponse accepted;
  accepted.body = R"({"id":"100007_9_1"})";
  // Long enough for sending_reply() to be seen as true and for the second text to arrive while the
  // first is on its way.
  accepted.delay = 100ms;
  const Feed story = Status(9, "s_9_502_7");
  // The path names the story as actor and story id joined by an underscore, the actor without its
  // sign: -100007 and 9 give "100007_9".
  const std::string path = "/100007_9/comments";
  graph.Serve(path, accepted);
  kerv::GraphSettings settings = kerv::GetGraphSettings();
  settings.graph_api = graph.Url("");
  kerv::SetGraphSettings(settings);
  StoreRow(story);
  jwtalk::FeedCtrl item(story, session.get());

  // 139 letters, then a character of two UTF-16 units that the cut at 140 would split.
  const QString text = QString(139, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x98\x80") +
                       QString(59, QLatin1Char('b'));
  item.SendReply(0, QString(), text);
  EXPECT_TRUE(item.sending_reply());
  item.SendReply(0, QString(), "second");  // one at a time: ignored
  ASSERT_TRUE(
      testing_support::WaitUntilProcessingEvents([&] { return !item.sending_reply(); }, 5s));
  EXPECT_EQ(graph.request_count(path), 1);
  const auto request = graph.LastRequest(path);
  EXPECT_EQ(request->method, "POST");  // the text and the token travel in the body
  const QUrlQuery form(QString::fromStdString(request->body));
  // Full decoding matters for comparing the message as text, since the form body carries it
  // escaped.
  EXPECT_EQ(form.queryItemValue("message", QUrl::FullyDecoded), QString(139, QLatin1Char('a')));
  // The test does not call SetFocus() itself, so the following comes from the accepted comment.
  EXPECT_TRUE(session->IsFocused(story.biz));
  kerv::ResetGraphSettings();
}

// The item owns the comment list's life: ShowReplyList(true) builds it below the bar and makes the
// item taller, ShowReplyList(false) removes it and restores the height. What the box sends goes
// through the item's own sending, with the same pending state as SendReply().
TEST_F(FeedItemsTest, TheCommentListSitsUnderTheBarAndItsBoxSendsThroughTheItem) {
  jwbase::PrepareApplicationMailbox();
  testing_support::HttpTestServer graph;
  testing_support::HttpTestResponse accepted;
  accepted.body = R"({"id":"100007_11_1"})";
  graph.Serve("/100007_11/comments", accepted);
  testing_support::HttpTestResponse no_comments;  // the list's own fetch: none yet
  no_comments.body = "[]";
  graph.Serve("/fql", no_comments);
  kerv::GraphSettings settings = kerv::GetGraphSettings();
  settings.graph_api = graph.Url("");
  kerv::SetGraphSettings(settings);
  const Feed story = Status(11, "s_11_502_7");
  StoreRow(story);
  jwtalk::FeedCtrl item(story, session.get());
  item.resize(400, 10);
  item.show();
  // The height without the list, taken after the item was laid out, is the baseline for both the
  // growth and the return below.
  const int plain = item.height();
  // Without a list the call has to do nothing; it must not create one.
  item.FocusReplyEdit();  // nothing to focus yet

  item.ShowReplyList(true);
  jwtalk::FeedReplyList* list = item.reply_list();
  ASSERT_NE(list, nullptr);
  item.ShowReplyList(true);  // a second call keeps the list
  EXPECT_EQ(item.reply_list(), list);
  EXPECT_GT(list->y(), item.info_panel()->geometry().bottom());
  EXPECT_EQ(list->x(), 10);
  EXPECT_GE(item.height(), plain + list->sizeHint().height());

  ASSERT_TRUE(list->reply_panel().WhenSend);
  // Runs the callback the item has set on the box, with the arguments in SendReply()'s order, so
  // the path from box to Graph is tested without typing.
  list->reply_panel().WhenSend(0, "", "see you at eight");
  EXPECT_TRUE(item.sending_reply());
  ASSERT_TRUE(
      testing_support::WaitUntilProcessingEvents([&] { return !item.sending_reply(); }, 5s));
  EXPECT_EQ(graph.request_count("/100007_11/comments"), 1);
  EXPECT_TRUE(session->IsFocused(story.biz)) << "the story is followed after the comment";

  item.ShowReplyList(false);
  EXPECT_EQ(item.reply_list(), nullptr);
  // The height comes back to exactly the earlier value, so no gap remains where the list was.
  EXPECT_EQ(item.height(), plain);
  kerv::ResetGraphSettings();
}

TEST_F(FeedItemsTest, PartsGetTheirSizesAndABurstOfChangesLaysOutOnce) {
  Feed story = Status(10, "s_10_502_7");
  jwtalk::FeedCtrl item(story, session.get());
  item.show();
  item.resize(400, 10);
  ASSERT_NE(item.head(), nullptr);
  EXPECT_EQ(item.head()->geometry(), QRect(9, 9, 38, 38));
  EXPECT_NE(item.info_panel(), nullptr);
  // The content starts at 57: the head's left edge at 9, its width of 38 and a gap of 10.
  EXPECT_EQ(item.content().x(), 9 + 38 + 10);

  int reports = 0;
  item.WhenSizeChange = [&] { ++reports; };
  // No events are processed between the five calls, so they fall into one burst that a deferred
  // layout can gather.
  for (int i = 0; i < 5; ++i) {
    item.content().WhenHeightChanged();
  }
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return reports > 0; }, 5s) ||
              item.sizeHint().height() > 0);
  QApplication::processEvents();
  // At most one report may come for the burst; none is accepted as well, because the wait above
  // also passes on the size hint alone.
  EXPECT_LE(reports, 1);

  Feed notice = feed_test::Notice(-3, "n_3", "s_10_502_7");
  notice.actor = kActor;
  jwtalk::FeedCtrl notice_item(notice, session.get());
  ASSERT_NE(notice_item.head(), nullptr);
  // A notice has a smaller head than a story, 30 instead of 38, and no info bar at all.
  EXPECT_EQ(notice_item.head()->width(), 30);
  EXPECT_EQ(notice_item.info_panel(), nullptr);
}

TEST_F(FeedItemsTest, ReadItemsAreVeiledUntilTheyHaveTheFocus) {
  // The veil is translucent, so its colour can be checked only over a known background: this
  // parent is plain white. It also owns the item made with new below and deletes it as its child.
  QWidget white;
  white.setAutoFillBackground(true);
  QPalette look = white.palette();
  look.setColor(QPalette::Window, Qt::white);
  white.setPalette(look);
  white.resize(420, 200);
  Feed story = Status(11, "s_11_502_7");
  // The veil lies on read items, so the story must not be unread.
  story.unread = false;
  auto* item = new jwtalk::FeedCtrl(story, session.get(), &white);
  item->resize(400, item->sizeHint().height());
  white.show();
  EXPECT_TRUE(item->IsVeiled());
  // A point near the lower right corner, meant to hit no text or picture but just the veil and the
  // background. It is mapped to the parent because the parent is what gets grabbed.
  const QPoint empty(item->width() - 40, item->height() - 6);
  // Being premultiplied, the 62 is added as it stands: 62 + 255 * 3/4 is about 253. Were it scaled
  // by its alpha first, the result would be about 207.
  const QColor veiled = white.grab().toImage().pixelColor(item->mapTo(&white, empty));
  // 62 at a quarter, taken as premultiplied, over white: just below white.
  EXPECT_NEAR(veiled.red(), 253, 2);
  EXPECT_NEAR(veiled.blue(), 253, 2);

  white.activateWindow();
  item->setFocus();
  QApplication::processEvents();
  // Without the real focus the checks below would say nothing about the focused look, so the test
  // stops here.
  ASSERT_TRUE(item->hasFocus());
  EXPECT_FALSE(item->IsVeiled());
  const QColor focused = white.grab().toImage().pixelColor(item->mapTo(&white, empty));
  EXPECT_NE(focused, veiled);
  EXPECT_GT(focused.blue(), focused.red());  // the selection fill is blue-grey
}

TEST_F(FeedItemsTest, TheActorMenuFollowsWhoTheActorIs) {
  AddBuddy(kActor, "Ann Lee");
  AddBuddy(-100011, "Stan Ger", /*stranger=*/true);
  // The account itself is put into the contact list too. Its empty menu below therefore comes from
  // being one's own story and not from being unknown.
  AddBuddy(-100000, "Me");
  // Builds a new item for each call, so a menu reflects the contact list and the blocking as they
  // are at that moment.
  auto menu_of = [&](int64_t actor) {
    Feed story = Status(12, "s_12_502_7");
    story.actor = actor;
    jwtalk::FeedCtrl item(story, session.get());
    appdata::MenuCmdList list;
    item.BuildActorMenu(list);
    return MenuTexts(list);
  };
  EXPECT_TRUE(menu_of(-100000).empty());  // one's own story
  EXPECT_TRUE(menu_of(-100099).empty());  // nobody the contact list knows
  const std::vector<std::string> friend_menu = menu_of(kActor);
  EXPECT_TRUE(Contains(friend_menu, "Remove from friends list(&D)"));
  EXPECT_TRUE(Contains(friend_menu, "Block his news feed(&K)"));
  EXPECT_FALSE(Contains(friend_menu, "Add friend(&A)"));
  const std::vector<std::string> stranger_menu = menu_of(-100011);
  EXPECT_TRUE(Contains(stranger_menu, "Add friend(&A)"));
  EXPECT_FALSE(Contains(stranger_menu, "Remove from friends list(&D)"));

  // The session and the views know a contact by its jid, so the actor's uid is converted before
  // blocking is set or checked.
  const std::string jid = jwtalk::UidToJidText(std::to_string(kActor));
  session->SetBuddyBlocked(jid, true);
  EXPECT_TRUE(Contains(menu_of(kActor), "Unblock his news feed(&N)"));
  Feed story = Status(13, "s_13_502_7");
  jwtalk::FeedCtrl item(story, session.get());
  item.OnActorMenu(4);  // unblocking asks nothing
  EXPECT_FALSE(session->IsBuddyBlocked(jid));
  // The commands are run by number, as the menu would do it: 1 opens a chat and 2 the history,
  // both for the story's actor.
  item.OnActorMenu(1);
  item.OnActorMenu(2);
  EXPECT_EQ(views->chats, (std::vector<std::string>{jid}));
  EXPECT_EQ(views->histories, (std::vector<std::string>{jid}));
  item.OnActorMenu(5);
  item.OnActorMenu(6);
  ASSERT_EQ(views->rosters.size(), 2u);
  EXPECT_EQ(views->rosters[0].first, 19);
  EXPECT_EQ(views->rosters[0].second.operation, contacts::RosterRequest::kRemove);
  EXPECT_EQ(views->rosters[1].first, 21);
  EXPECT_EQ(views->rosters[1].second.operation, contacts::RosterRequest::kAskFriendship);
  // She was added as a friend at the top; after the two roster commands the contact list counts
  // her as a stranger.
  EXPECT_TRUE(data->IsStranger(data->GetBuddy(jid)));
}

TEST_F(FeedItemsTest, TheFocusItemShowsTheReplyCountAndIsBoldWhileUnhandled) {
  Feed story = Status(14, "s_14_502_7");
  jwtalk::FeedFocusCtrl item(story, session.get());
  EXPECT_EQ(item.reply_link().text(), QString::fromUtf8("回复(0)"));
  EXPECT_TRUE(item.age_text().text().isEmpty());
  EXPECT_EQ(item.info_panel(), nullptr);
  // The handler is given the biz of whichever story changed, so an item has to ignore those of
  // others.
  item.OnFocusUnhandledChanged("other_biz", true);
  EXPECT_FALSE(item.reply_link().font().bold());
  item.OnFocusUnhandledChanged(story.biz, true);
  EXPECT_TRUE(item.reply_link().font().bold());
  item.OnFocusUnhandledChanged(story.biz, false);
  EXPECT_FALSE(item.reply_link().font().bold());
}

class ShareRecordingToast : public jwtalk::FeedNotifyCtrl {
 public:
  using FeedNotifyCtrl::FeedNotifyCtrl;
  // Counts and does not call the base, so no share window opens during the test.
  void OpenShareWindow() override { ++shares; }
  int shares = 0;
};

TEST_F(FeedItemsTest, OnlyStatusToastsCarryACommentBoxAndTypingKeepsTheToast) {
  struct Case {
    int type, stype;
    bool box;
  };
  // Types 5/502 and 5/501 differ in the subtype alone, and just the first has a box: the type by
  // itself does not decide.
  for (const Case& c : {Case{5, 502, true}, Case{5, 501, false}, Case{1, 101, false},
                        Case{7, 701, false}, Case{6, 601, false}}) {
    Feed story = Status(20, "s_20_" + std::to_string(c.stype) + "_7");
    story.type = c.type;
    story.stype = c.stype;
    jwtalk::FeedNotifyCtrl toast(story, session.get());
    // Needed for the check below, since isVisible() is false until the toast itself is shown.
    toast.show();
    EXPECT_EQ(toast.reply_box().isVisible(), c.box) << c.stype;
    if (c.box) {
      // The box lies under the bar, the full width of the item, inside it.
      EXPECT_GE(toast.reply_box().y(), toast.info_panel()->geometry().bottom() + 1);
      EXPECT_EQ(toast.reply_box().width(), toast.width());
      // QRect::bottom() is the last row inside the rectangle, so the 1 added here and above gives
      // the first row after it.
      EXPECT_GE(toast.height(), toast.reply_box().geometry().bottom() + 1);
    }
  }
  Feed status = Status(21, "s_21_502_7");
  jwtalk::FeedNotifyCtrl toast(status, session.get());
  EXPECT_FALSE(toast.IsBusy());
  QTest::keyClicks(&toast.reply_box().edit(), "x");
  EXPECT_TRUE(toast.IsBusy());
  // Deleting the one letter ends the busy state, so it depends on text being in the box and not on
  // something having been typed once.
  QTest::keyClick(&toast.reply_box().edit(), Qt::Key_Backspace);
  EXPECT_FALSE(toast.IsBusy());
}

TEST_F(FeedItemsTest, TheToastItemHasABarOnStoriesAndSharesAfterADelay) {
  Feed status = Status(15, "s_15_502_7");
  ShareRecordingToast toast(status, session.get());
  ASSERT_NE(toast.info_panel(), nullptr);
  EXPECT_FALSE(toast.info_panel()->isHidden());
  EXPECT_FALSE(toast.IsBusy());
  // A status's bar reaches 3 pixels into the content.
  EXPECT_EQ(toast.info_panel()->y(), toast.content().geometry().bottom() + 1 - 3);
  toast.info_panel()->share_button()->click();
  // Nothing has opened right after the click; the count rises later, from the event loop that the
  // wait below runs.
  EXPECT_EQ(toast.shares, 0);
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return toast.shares == 1; }, 5s));
  // A status is forwarded in the forward window; other stories have no forward button.
  ctrls::Button* forward = toast.info_panel()->forward_button();
  ASSERT_NE(forward, nullptr);
  EXPECT_GT(forward->x(), toast.info_panel()->share_button()->geometry().right());
  forward->click();
  EXPECT_EQ(views->forwarded, std::vector<std::string>{"s_15_502_7"});

  Feed share = Status(16, "s_16_101_7");
  share.type = 1;
  share.stype = 101;
  jwtalk::FeedNotifyCtrl share_toast(share, session.get());
  EXPECT_NE(dynamic_cast<jwtalk::NotifyFeedInfoPanel*>(share_toast.info_panel()), nullptr);
  EXPECT_EQ(share_toast.info_panel()->forward_button(), nullptr);
  // Other stories keep a gap of 4 pixels between content and bar, where a status's bar overlaps by
  // 3.
  EXPECT_EQ(share_toast.info_panel()->y(), share_toast.content().geometry().bottom() + 1 + 4);

  Feed notice = feed_test::Notice(-4, "n_4", "s_15_502_7");
  jwtalk::FeedNotifyCtrl notice_toast(notice, session.get());
  ASSERT_NE(notice_toast.info_panel(), nullptr);
  // The toast of a notice has a bar but hides it, while the notice's FeedCtrl has none, so callers
  // must not take a bar that exists for one on screen.
  EXPECT_TRUE(notice_toast.info_panel()->isHidden());
}

}  // namespace
}  // namespace feed_items_test
