// The intake of the feed service's items, comments and counts.
#include "config/config_impl.h"
#include "feed_session_env.h"
#include "social/feed_tasks.h"
#include "storage/buddy.h"
#include "talk/talk_message_id.h"

#include <gtest/gtest.h>

#include <functional>

namespace feed_test {
namespace {

using jwtalk::Feed;
using jwtalk::FeedReply;
using jwtalk::FeedSession;
using jwtalk::MSG_FEED_READ;
using Lines = std::vector<std::string>;

// The case lambdas call these helpers on a FeedIntakeTest reference, which needs public access
// even from a test derived from it.
class FeedIntakeTest : public FeedSessionTest {
 public:
  using FeedSessionTest::QueryInt;
  using FeedSessionTest::StoreRow;
  RecordingWindows* Windows() { return windows; }
};

// One delivery to AddFeed: the state set up before it, its expected return value, the signals and
// posted messages, and a look at the database afterwards. before is called unconditionally and
// must be set, while check may be left empty.
struct IntakeCase {
  const char* name;
  std::function<void(FeedIntakeTest&, FeedSession&)> before;
  Feed item;
  bool stored;
  Lines signals;
  std::vector<Posted> posted;
  std::function<void(FeedIntakeTest&, FeedSession&)> check;
};

// Works on its own copy of the feed. The title marks the content as old or new, so a LIKE query
// can tell which version the row holds.
Feed WithContent(Feed feed, const std::string& title) {
  feed.content = "<f><title>" + title + "</title></f>";
  return feed;
}

TEST_F(FeedIntakeTest, AnItemOfTheFeedServiceIsStoredOnceAndRenumberedOrReplacedAsItsKeySays) {
  // An item gets in only with an id above the stored one for its key: 5 over 5 and 5 over 9 are
  // refused, 8 over 5 is accepted. What happens to the row then depends on the form of the key.
  const std::vector<IntakeCase> cases = {
      {"the same id is refused", [](auto& t, auto&) { t.StoreRow(Story(5, "b")); }, Story(5, "b"),
       false, {}, {}, {}},
      {"a greater stored id is refused", [](auto& t, auto&) { t.StoreRow(Story(9, "b")); },
       Story(5, "b"), false, {}, {}, {}},
      {"a key without its kind renumbers: only id and unread change",
       [](auto& t, auto&) { t.StoreRow(WithContent(Story(5, "b"), "old"), /*unread=*/false); },
       WithContent(Story(8, "b"), "new"), true, {"added b", "arrived", "unread-feeds"}, {},
       [](auto& t, auto&) {
         // The row is still the old one: it moved from id 5 to 8 and became unread again, but kept
         // its content.
         EXPECT_EQ(t.QueryInt("SELECT id FROM feed WHERE biz = 'b'"), 8);
         EXPECT_EQ(t.QueryInt("SELECT unread FROM feed WHERE biz = 'b'"), 1);
         EXPECT_EQ(t.QueryInt("SELECT count(*) FROM feed WHERE content LIKE '%old%'"), 1);
       }},
      {"a re-arriving story keeps its star",
       [](auto& t, auto&) {
         t.StoreRow(WithContent(Story(5, "x_502_7"), "old"), /*unread=*/true, /*starred=*/true);
       },
       WithContent(Story(8, "x_502_7"), "new"), true, {"added x_502_7", "arrived"}, {},
       [](auto& t, auto&) {
         // With the key "x_502_7" the new content replaces the old, and the star is carried over
         // from the row that was there.
         EXPECT_EQ(t.QueryInt("SELECT starred FROM feed WHERE biz = 'x_502_7'"), 1);
         EXPECT_EQ(t.QueryInt("SELECT id FROM feed WHERE biz = 'x_502_7'"), 8);
         EXPECT_EQ(t.QueryInt("SELECT count(*) FROM feed WHERE content LIKE '%new%'"), 1);
       }},
      {"a notice whose story window is open is stored read",
       [](auto& t, auto&) {
         // The notice refers to "s1", the story shown in this window. It therefore counts as seen
         // at once, is reported as read and does not raise the notice count.
         t.Windows()->OpenFeedWindow(Story(1, "s1"));
       },
       Notice(-3, "n3", "s1"), true, {}, {{MSG_FEED_READ, "-3"}},
       [](auto& t, auto& session) {
         EXPECT_EQ(t.QueryInt("SELECT unread FROM feed WHERE biz = 'n3'"), 0);
         EXPECT_EQ(session.GetNewNoticeCount(), 0);
       }},
      {"the last announced notice reconciles the unread ones not received",
       [](auto& t, auto& session) {
         t.StoreRow(Notice(-1, "n1", "s1"));
         t.StoreRow(Notice(-2, "n2", "s1"));
         // The last id is given as a positive number although notices have negative ids. Notice -3
         // reaches it, so n1 and n2, still unread and not received in this session, are marked
         // read before n3 is added.
         session.SetNoticeLastId(3);
       },
       Notice(-3, "n3", "s1"), true,
       {"read n1", "read n2", "unread-notices", "added n3", "notice-arrived", "unread-notices"},
       {},
       [](auto& t, auto& session) {
         EXPECT_EQ(t.QueryInt("SELECT count(*) FROM feed WHERE unread = 1"), 1);
         EXPECT_EQ(session.GetNewNoticeCount(), 1);
       }},
  };
  for (const IntakeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with an empty table and a new session, since a row left from an earlier
    // case could make an id look old.
    Exec("DELETE FROM feed");
    auto session = NewSession();
    c.before(*this, *session);
    // Attached after the setup step, so signals caused by preparing the state are not counted.
    SignalLog log(*session);
    Feed item = c.item;
    EXPECT_EQ(session->AddFeed(item), c.stored);
    EXPECT_EQ(log.lines, c.signals);
    // When nothing should be posted, the test has to wait a while to notice a stray message.
    // Otherwise it takes exactly the expected number.
    EXPECT_EQ(c.posted.empty() ? PostedWithinAWhile() : TakePosted(c.posted.size()), c.posted);
    if (c.check) {
      c.check(*this, *session);
    }
  }
}

TEST_F(FeedSessionTest, AnItemOfABlockedActorOrWithoutATemplateIsDroppedAndCommentsAreStored) {
  auto session = NewSession();
  SignalLog log(*session);
  // Blocking goes by address, so the bare actor id 7 is joined with the domain of the user's own
  // address.
  session->SetBuddyBlocked("7@" + GetDataManager().GetSelf()->jid.domain(), true);
  session->OnFeedReceived("feed", new Feed(Story(5, "b", 7)), new std::vector<FeedReply>());
  Feed no_template = Story(6, "c", 8);
  // A kind for which no template is found, so the item has no way to be shown.
  no_template.stype = 999;
  session->OnFeedReceived("feed", new Feed(no_template), new std::vector<FeedReply>());
  session->OnFeedReceived("feed", nullptr, nullptr);
  EXPECT_EQ(QueryInt("SELECT count(*) FROM feed"), 0);

  // Written straight to the table. The block on actor 7 still holds, yet the comment that arrives
  // below is stored.
  StoreRow(Story(5, "b", 7));
  FeedReply reply;
  reply.biz = "b";
  reply.fid = 5;
  reply.rid = 1;
  reply.content = "<reply><qcon>hi</qcon></reply>";
  Feed update = Story(5, "b", 7);
  update.content = "<xfe:reply>hi</xfe:reply>";  // a comment update, not a story
  // The update claims 0 comments. The count of 1 checked at the end comes from the comment stored
  // with it.
  update.replycount = 0;
  session->OnFeedReceived("feed", new Feed(update), new std::vector<FeedReply>{reply});
  EXPECT_EQ(log.Take(), (Lines{"replies-loaded 1", "replies b=1"}));
  EXPECT_EQ(QueryInt("SELECT replycount FROM feed WHERE biz = 'b'"), 1);
}

TEST_F(FeedSessionTest, CountsTakeTheStoredCommentsAndAreSignalledInOrder) {
  StoreRow(Story(5, "b"));
  for (int rid = 1; rid <= 3; ++rid) {
    Exec("INSERT INTO feedreply(biz, rid, fid, ruid, content) VALUES('b', " + std::to_string(rid) +
         ", 5, 7, 'c')");
  }
  auto session = NewSession();
  SignalLog log(*session);
  // Three comments are stored, so the lower number 2 is raised to 3. A negative count is refused
  // without any signal.
  EXPECT_TRUE(session->SetReplyCount("b", 2));
  EXPECT_FALSE(session->SetReplyCount("b", -1));
  EXPECT_EQ(log.Take(), (Lines{"replies b=3"}));
  EXPECT_EQ(QueryInt("SELECT replycount FROM feed WHERE biz = 'b'"), 3);

  std::vector<Feed> items = {Story(1, "x"), Story(2, "y"), Story(3, "z")};
  items[1].replycount = 4;
  items[2].liked = true;
  // Each item gives replies, likes and liked in that order, and one item is finished before the
  // next begins.
  session->EmitFeedCounts(items);
  EXPECT_EQ(log.Take(), (Lines{"replies x=0", "likes x=0", "liked x 0", "replies y=4", "likes y=0",
                               "liked y 0", "replies z=0", "likes z=0", "liked z 1"}));

  session->OnReplyCounts({});
  // Counts arrive by id and are signalled by key: 5 is found as "b", while 77 has no row and is
  // passed over.
  session->OnReplyCounts({{5, 9}, {77, 1}});
  EXPECT_EQ(log.Take(), (Lines{"replies b=9"}));
}

TEST_F(FeedSessionTest, AComposedCommentIsSentAndShownEscapedTwice) {
  // The special characters in the name make the double escaping visible in the markup below.
  GetDataManager().GetSelf()->name = "Me & <you>";
  GetDataManager().GetSelf()->photo = "http://p/1.jpg";
  auto session = NewSession();
  jwtalk::FeedReplyRequest request;
  request.feed = Story(5, "b");
  request.lead_text = "Re: ";
  request.text = "a<b";
  // The lead text belongs only to the local copy: the posted message carries "a<b", while the
  // returned reply reads "Re: a<b".
  const FeedReply reply = session->ComposeReply(request);
  // The own node goes out as it is; the comment's markup names the user without the "-".
  EXPECT_EQ(TakePosted(1), (std::vector<Posted>{{jwtalk::MSG_FEED_REPLY, "b|-100000|a<b"}}));
  EXPECT_EQ(reply.content,
            "<reply><ui>100000</ui><qcon>Re: a&amp;lt;b</qcon><tu>http://p/1.jpg</tu><rt>" +
                std::to_string(clock->EpochMillis()) +
                "</rt><un>Me &amp;amp; &amp;lt;you&amp;gt;</un></reply>");
  EXPECT_EQ(reply.text, "Re: a<b");
  EXPECT_EQ(reply.ruid, -100000);
  EXPECT_EQ(reply.biz, "b");
  // The user's own comment gets a template without the reply link, since that link is meant for
  // comments by others.
  EXPECT_EQ(reply.htmltpl.find("NOT_SELF"), std::string::npos);
  EXPECT_NE(reply.htmltpl.find("{{qcon}}"), std::string::npos);
  // Composing a reply also raises a usage counter in the application settings, here from nothing
  // to 1.
  int64_t sent = 0;
  EXPECT_TRUE(jwbase::AppConfig().GetInt64("stat.feedreply", sent));
  EXPECT_EQ(sent, 1);
}

TEST_F(FeedSessionTest, TheLastIdsKeepAllSixtyFourBits) {
  auto session = NewSession();
  // Larger than 32 bits can hold: 5000000000 would be cut down to 705032704.
  session->SetFeedLastId(5000000000);
  session->SetNoticeLastId(6000000000);
  int64_t feed_last = 0;
  int64_t reply_last = 0;
  ASSERT_TRUE(config.GetUserValue("feed-last-id", feed_last));
  ASSERT_TRUE(config.GetUserValue("reply-last-id", reply_last));
  EXPECT_EQ(feed_last, 5000000000);
  // The notice id is stored with its sign reversed, matching the negative ids of notices, while
  // the feed id is stored as given.
  EXPECT_EQ(reply_last, -6000000000);
}

}  // namespace
}  // namespace feed_test
