// The single-item operations of the feed store, on the account's encrypted feed database.
#include "feed_session_env.h"
#include "talk/talk_message_id.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace feed_test {
namespace {

using jwtalk::Feed;
using jwtalk::MSG_FEED_READ;
using jwtalk::MSG_REPLY_COUNTS;
using Lines = std::vector<std::string>;

// Traces the cached count: 0 is cached, two rows are added behind the session's back, and marking
// one read takes the cache to -1. A negative value cannot be a count, so the next call counts the
// table and finds the one notice left.
TEST_F(FeedSessionTest, TheUnreadNoticeCountIsCachedUntilAReadMarkMakesItNegative) {
  auto session = NewSession();
  SignalLog log(*session);
  EXPECT_EQ(session->CountUnreadNotices(), 0);
  StoreRow(Notice(-1, "n1", "s1"));
  StoreRow(Notice(-2, "n2", "s1"));
  // StoreRow writes to the database without telling the session, so the cached 0 stands although
  // two unread rows exist.
  EXPECT_EQ(session->CountUnreadNotices(), 0) << "answered from the cache";

  session->MarkNoticeRead(-1);  // the cached 0 becomes -1
  EXPECT_EQ(log.Take(), (Lines{"read n1", "unread-notices"}));
  EXPECT_EQ(session->CountUnreadNotices(), 1) << "counted again";

  // A mark that changes no row must not lower the cache, or the count would drift from the table.
  session->MarkNoticeRead(-1);  // already read: nothing
  EXPECT_TRUE(log.Take().empty());
  EXPECT_EQ(session->CountUnreadNotices(), 1);
}

TEST_F(FeedSessionTest, AnEmptyBizOrAnUnopenableDatabaseGivesTheNeutralResultAndNoSignal) {
  StoreRow(Story(5, "b"));
  auto session = NewSession();
  SignalLog log(*session);
  Feed feed;
  EXPECT_FALSE(session->HasFeed(""));
  EXPECT_FALSE(session->GetFeed("", feed));
  // A successful read before the database is broken shows that the failures below come from the
  // database and not from a missing row.
  EXPECT_TRUE(session->GetFeed("b", feed));
  EXPECT_EQ(feed.id, 5);

  // The session has already read through an open store. GetFeed must still fail for the same b
  // afterwards, so an earlier success may not be answered from what was kept.
  BreakFeedDb();
  EXPECT_EQ(session->CountUnreadNotices(), 0);
  EXPECT_EQ(session->GetMaxFeedId(0), 0);
  EXPECT_EQ(session->GetMinNoticeId(0), 0);
  EXPECT_FALSE(session->HasFeed("b"));
  EXPECT_FALSE(session->GetFeed("b", feed));
  EXPECT_FALSE(
      session->GetFeedsByBiz("http://share.social.example/share/GetShare.do?id=1&owner=2", feed));
  // Zero here, whereas a row that is missing from a readable database gives -1 in the next test.
  EXPECT_EQ(session->FillLikesCount("b"), 0);
  EXPECT_EQ(session->GetReplyCount("b"), 0);
  EXPECT_FALSE(session->SetReplyCount("b", 3));
  // These calls return nothing, so the empty log and the absence of posted messages at the end are
  // their whole check.
  session->SetStarred("b", true);
  session->MarkAllFeedsRead();
  session->MarkAllNoticesRead();
  session->MarkNoticeRead(-1);
  session->RequestReplyCounts(100, 0);
  EXPECT_TRUE(session->QueryStarredFeeds().empty());
  // The streamed front() is evaluated only if the expectation fails, that is, when the log has a
  // first line to show.
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();
  EXPECT_TRUE(PostedWithinAWhile().empty());
}

TEST_F(FeedSessionTest, BoundsFlagsAndCountsOfStoredItems) {
  // The gaps between the ids leave room for a bound such as 500 that matches no stored item.
  for (const int64_t id : {3, 400, 700}) {
    StoreRow(Story(id, "s" + std::to_string(id)));
  }
  StoreRow(Notice(-9, "n9", "s3"));
  // Makes the likes count unset. It must come back as -1, while the reply count of the same story
  // is taken from the reply row added below.
  Exec("UPDATE feed SET likescount = -1 WHERE biz = 's3'");
  Exec("INSERT INTO feedreply(biz, rid, fid, ruid, content) VALUES('s3', 1, 3, 7, 'c')");
  auto session = NewSession();
  SignalLog log(*session);
  // A bound of 0 means no bound. With 500 the largest id below it is 400.
  EXPECT_EQ(session->GetMaxFeedId(0), 700);
  EXPECT_EQ(session->GetMaxFeedId(500), 400);
  EXPECT_EQ(session->GetMinNoticeId(0), -9);
  // The search covers notices above the bound. The stored -9 lies below -5, so nothing is found
  // and the result is 0.
  EXPECT_EQ(session->GetMinNoticeId(-5), 0);
  EXPECT_EQ(session->FillLikesCount("s3"), -1);
  // A missing item gives the same -1 as an unset count, so a caller cannot tell the two apart by
  // this value.
  EXPECT_EQ(session->FillLikesCount("missing"), -1);
  EXPECT_EQ(session->GetReplyCount("s3"), 1);
  // Starring an unknown item leaves no line in the log, so the first entry expected below is that
  // of s400.
  session->SetStarred("missing", true);
  session->SetStarred("s400", true);
  session->SetLiked("s400", true);
  EXPECT_EQ(log.Take(), (Lines{"starred s400 1", "liked s400 1"}));
  EXPECT_TRUE(session->SetLikesCount("missing", 4)) << "true, but nothing to signal";
  EXPECT_TRUE(session->SetShareCount("s3", 2));
  EXPECT_EQ(log.Take(), (Lines{"shares s3=2"}));
  ASSERT_EQ(session->QueryStarredFeeds().size(), 1u);
  EXPECT_EQ(session->QueryStarredFeeds()[0].biz, "s400");
}

// The request is one message with the ids in ascending order, joined by commas. It is made up of a
// window of at most a hundred stories and the followed ones outside it.
TEST_F(FeedSessionTest, CommentCountsAreAskedForAtMostAHundredStoriesBelowTheFirstPlusTheFollowed) {
  auto session = NewSession();
  session->RequestReplyCounts(151, 0);
  EXPECT_TRUE(PostedWithinAWhile().empty()) << "nothing stored: nothing asked";

  for (int64_t id = 1; id <= 150; ++id) {
    StoreRow(Story(id, "s" + std::to_string(id)));
  }
  // A notice has a negative id and must not turn up among the stories asked for.
  StoreRow(Notice(-1, "n1", "s1"));
  session->SetFocus("s3", true);
  session->RequestReplyCounts(151, 0);
  // The bound 151 is exclusive, so the hundred stories are 51 to 150. The followed s3 lies outside
  // them and sorts to the front.
  std::string expected = "3";
  for (int64_t id = 51; id <= 150; ++id) {
    expected += "," + std::to_string(id);
  }
  EXPECT_EQ(TakePosted(1), (std::vector<Posted>{{MSG_REPLY_COUNTS, expected}}));

  // 49 stories lie between the two ids: 51 more below the first.
  session->SetFocus("s3", false);
  // The stories strictly between 100 and 150 are 101 to 149, which is 49. The remaining 51 are
  // taken below 100, from 99 down to 49; the ones between are not asked for.
  session->RequestReplyCounts(100, 150);
  expected.clear();
  for (int64_t id = 49; id <= 99; ++id) {
    expected += (expected.empty() ? "" : ",") + std::to_string(id);
  }
  EXPECT_EQ(TakePosted(1), (std::vector<Posted>{{MSG_REPLY_COUNTS, expected}}));
}

TEST_F(FeedSessionTest, NoticesAreMarkedReadByTheExactLinkInEitherEncoding) {
  // The link is put into the XML as it stands, already encoded, so each row below controls exactly
  // how its text is stored.
  const auto notice = [](int64_t id, const std::string& content) {
    Feed feed = Notice(id, "n" + std::to_string(-id), "s1");
    feed.content = "<f><link>" + content + "</link></f>";
    return feed;
  };
  StoreRow(notice(-1, "http://h/?a=1&amp;b=2"));  // the feed service's encoding
  StoreRow(notice(-2, "http://h/x_y"));
  StoreRow(notice(-3, "http://h/xzy"));
  StoreRow(notice(-4, "http://h/it's"));  // our own printer leaves the apostrophe
  StoreRow(notice(-5, "http://h/caf&#233;"));
  auto session = NewSession();
  // Counts once up front, so the marks that follow work on a cached 5.
  EXPECT_EQ(session->CountUnreadNotices(), 5);
  SignalLog log(*session);
  // Reads the flags straight from the table, past the session's cache. The minus signs of the ids
  // serve as separators, so -2-3-4-5 stands for four unread notices.
  const auto unread = [&] {
    std::string ids;
    for (int64_t id = -1; id >= -5; --id) {
      if (QueryInt("SELECT unread FROM feed WHERE id = " + std::to_string(id)) == 1) {
        ids += std::to_string(id);
      }
    }
    return ids;
  };
  // The caller passes the decoded link, and the stored text has its ampersand encoded: the
  // comparison has to bridge the two.
  session->MarkNoticesReadByLink("http://h/?a=1&b=2", "r");
  EXPECT_EQ(unread(), "-2-3-4-5");
  // In an SQL LIKE pattern an underscore stands for any one character, so a careless match would
  // mark -3, with its z, as well.
  session->MarkNoticesReadByLink("http://h/x_y", "r");
  EXPECT_EQ(unread(), "-3-4-5") << "an underscore matches only itself";
  session->MarkNoticesReadByLink("http://h/it's", "r");
  // The two bytes are the UTF-8 form of code point 233, the one stored above as a numeric
  // character reference.
  session->MarkNoticesReadByLink("http://h/caf\xC3\xA9", "r");
  EXPECT_EQ(unread(), "-3");
  session->MarkNoticesReadByLink("http://h/none", "r");
  // Four of the five notices were marked one by one, which takes the count from 5 to 1. The link
  // that matched nothing still gives its story-notices line, but no unread-notices line.
  EXPECT_EQ(session->CountUnreadNotices(), 1);
  EXPECT_EQ(log.Take(), (Lines{"story-notices http://h/?a=1&b=2 r", "unread-notices",
                               "story-notices http://h/x_y r", "unread-notices",
                               "story-notices http://h/it's r", "unread-notices",
                               "story-notices http://h/caf\xC3\xA9 r", "unread-notices",
                               "story-notices http://h/none r"}));
}

TEST_F(FeedSessionTest, MarkingAllNoticesReadTellsTheServiceOfEach) {
  StoreRow(Notice(-1, "n1", "s1"));
  StoreRow(Notice(-2, "n2", "s1"));
  // A notice already read gets no message, so two are expected for three rows.
  StoreRow(Notice(-3, "n3", "s1"), /*unread=*/false);
  auto session = NewSession();
  SignalLog log(*session);
  session->MarkAllNoticesRead();
  std::vector<Posted> posted = TakePosted(2);
  // The order of the messages is not part of the contract, so they are sorted before the
  // comparison.
  std::sort(posted.begin(), posted.end(),
            [](const Posted& a, const Posted& b) { return a.payload < b.payload; });
  EXPECT_EQ(posted, (std::vector<Posted>{{MSG_FEED_READ, "-1"}, {MSG_FEED_READ, "-2"}}));
  EXPECT_EQ(session->CountUnreadNotices(), 0);
  EXPECT_EQ(QueryInt("SELECT count(*) FROM feed WHERE unread = 1"), 0);
  // One signal covers the whole change, however many notices it marked.
  EXPECT_EQ(log.Take(), (Lines{"unread-notices"}));
}

// The files of this process open at `path`, counted through /proc.
int OpenCount(const std::string& path) {
  int count = 0;
  // On Linux each entry here is a symbolic link to what a descriptor of this process has open.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    // A descriptor may be gone by the time its link is read. The overload with an error code then
    // returns an empty path, which does not match, instead of throwing.
    if (std::filesystem::read_symlink(entry.path(), error) == path) {
      ++count;
    }
  }
  return count;
}

// Keeping the connection saves opening the database for each query, but the path must be checked
// against the open file, or a replaced store would go on being read from the old one.
TEST_F(FeedSessionTest, TheStoreStaysOpenAcrossQueriesUntilItsFileIsAnother) {
  StoreRow(Story(5, "b"));
  auto session = NewSession();
  // The links under /proc hold resolved paths, so a path with a symbolic link in it would compare
  // unequal.
  const std::string path = std::filesystem::canonical(data->GetFeedDbPath()).string();
  Feed feed;
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(session->GetFeed("b", feed));
    EXPECT_EQ(session->GetMaxFeedId(0), 5);
  }
  EXPECT_EQ(OpenCount(path), 1) << "one connection, kept";

  // Another file in its place (as a store moved aside and made anew): read from then on.
  const std::string copy = path + ".copy";
  std::filesystem::copy_file(path, copy);
  // The rename puts a different file at the same path. The old one lives on for as long as a
  // descriptor holds it, and Linux then shows its link with the suffix checked below.
  std::filesystem::rename(copy, path);
  StoreRow(Story(7, "c"));
  // Story c was written after the swap and exists in the new file alone, so finding it proves that
  // the session moved over.
  EXPECT_TRUE(session->GetFeed("c", feed));
  EXPECT_EQ(OpenCount(path + " (deleted)"), 0) << "the old file is let go";
  EXPECT_EQ(OpenCount(path), 1);
}

// The count is read afresh each time, and written only to an item whose stored count is unset
// (-1); the statements kept for it follow the store to another file as the connection does.
TEST_F(FeedSessionTest, TheReplyCountIsCountedAfreshAndStoredWhereUnsetAcrossAReopenedStore) {
  StoreRow(Story(5, "b"));
  StoreRow(Story(6, "c"));
  // Only b is made unset, so c shows what happens to an item whose count is already set.
  Exec("UPDATE feed SET replycount = -1 WHERE biz = 'b'");
  const auto add_reply = [this](int rid) {
    Exec("INSERT INTO feedreply(biz, rid, fid, ruid, content) VALUES('b', " + std::to_string(rid) +
         ", 5, 7, 'r')");
  };
  const auto stored = [this](const std::string& biz) {
    return QueryInt("SELECT replycount FROM feed WHERE biz = '" + biz + "'");
  };
  add_reply(1);
  auto session = NewSession();
  // One reply row is counted, and because the stored value was -1 the result is written back.
  EXPECT_EQ(session->GetReplyCount("b"), 1);
  EXPECT_EQ(stored("b"), 1) << "the unset count is stored";
  add_reply(2);  // another connection writes: the read has let the store go
  // The returned 2 comes from the reply rows, while the column keeps the 1 written earlier. The
  // two may differ from here on.
  EXPECT_EQ(session->GetReplyCount("b"), 2);
  EXPECT_EQ(stored("b"), 1) << "a set count is kept";
  EXPECT_EQ(session->GetReplyCount("c"), 0);
  // An unknown item counts as 0 replies, unlike its likes count, which is -1.
  EXPECT_EQ(session->GetReplyCount("missing"), 0);
  EXPECT_EQ(stored("c"), 0);

  const std::string path = std::filesystem::canonical(data->GetFeedDbPath()).string();
  const std::string copy = path + ".copy";
  std::filesystem::copy_file(path, copy);
  std::filesystem::rename(copy, path);
  add_reply(3);
  Exec("UPDATE feed SET replycount = -1 WHERE biz = 'b'");
  // The copy brought replies 1 and 2 along and the third was added to the new file, hence 3. The
  // column was unset again after the swap, so the write must land in the new file too.
  EXPECT_EQ(session->GetReplyCount("b"), 3);
  EXPECT_EQ(stored("b"), 3) << "stored in the file now at the path";
  EXPECT_EQ(OpenCount(path + " (deleted)"), 0) << "the old file is let go";
  EXPECT_EQ(OpenCount(path), 1);
}

// The likes count is read with a statement kept on the store's connection, beside the reply
// count's: each read lets the store go, sees what another connection wrote, and follows the
// store to another file.
TEST_F(FeedSessionTest, TheLikesCountIsReadAfreshFromTheKeptStoreAcrossAReopenedStore) {
  StoreRow(Story(5, "b"));
  Exec("UPDATE feed SET likescount = 3 WHERE biz = 'b'");
  auto session = NewSession();
  EXPECT_EQ(session->FillLikesCount("b"), 3);
  // Runs the other kept statement between two likes reads, so that a disturbance of one by the
  // other would show.
  EXPECT_EQ(session->GetReplyCount("b"), 0);
  Exec("UPDATE feed SET likescount = 4 WHERE biz = 'b'");  // another connection writes
  EXPECT_EQ(session->FillLikesCount("b"), 4);
  // A read without a row must also leave its statement reset, which the next line tests.
  EXPECT_EQ(session->FillLikesCount("missing"), -1);
  EXPECT_EQ(session->FillLikesCount("b"), 4) << "a miss leaves the statement fit for the next";

  const std::string path = std::filesystem::canonical(data->GetFeedDbPath()).string();
  const std::string copy = path + ".copy";
  std::filesystem::copy_file(path, copy);
  std::filesystem::rename(copy, path);
  Exec("UPDATE feed SET likescount = 9 WHERE biz = 'b'");
  // The old file still holds 4 and the new one 9, so the value tells which file was read.
  EXPECT_EQ(session->FillLikesCount("b"), 9) << "read in the file now at the path";
  EXPECT_EQ(OpenCount(path + " (deleted)"), 0) << "the old file is let go";
  EXPECT_EQ(OpenCount(path), 1);
}

}  // namespace
}  // namespace feed_test
