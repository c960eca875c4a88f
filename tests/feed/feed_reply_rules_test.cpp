// How a comment list merges arriving comments, numbers and sizes its rows, and pads an empty
// last font element.

#include "feed/feed_reply_rules.h"

#include "social/feed.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using jwtalk::FeedReply;
using jwtalk::ReplyPlacement;
using jwtalk::ReplyRowInfo;

// Runs the list's rules on plain rows and strings, with no widget or service; the user and the
// time are passed in as these constants. Times are in milliseconds, and kNow must stay above the
// largest age used, 70000, because Pending subtracts the age from it in unsigned arithmetic.
constexpr int64_t kSelf = 77;
constexpr uint32_t kNow = 100000;

FeedReply Stored(int64_t rid, int32_t author, const std::string& text) {
  FeedReply reply;
  reply.fid = 5;
  reply.rid = rid;
  reply.ruid = author;
  reply.biz = "1_5_502_5";
  reply.content = "<reply><hcon>" + text + "</hcon></reply>";
  return reply;
}

// Carries the same biz and the same 5 as Stored, so row and arriving comment belong to one story.
ReplyRowInfo Confirmed(int64_t rid) { return {true, "1_5_502_5", rid, 5, "", 0}; }
ReplyRowInfo Pending(std::string_view text, uint32_t age) {
  return {false, "", 0, 0, text, kNow - age};
}

TEST(FeedReplyRules, PlacesArrivingCommentsAmongTheRows) {
  const std::string answer =
      "\xE5\x9B\x9E\xE5\xA4\x8D"
      "x:hi";  // 回复x:hi
  // The rows view their texts: these outlive the table.
  const std::string pending_with_face = answer + "[\xE5\xBE\xAE\xE7\xAC\x91]";
  const std::string pending_with_paren = answer + "(\xE5\xBE\xAE\xE7\xAC\x91)";
  struct Case {
    const char* name;
    std::vector<ReplyRowInfo> rows;
    FeedReply reply;
    ReplyPlacement expected;
  };
  // Has its text filled in besides the content, unlike the comments that come straight from
  // Stored.
  FeedReply fetched = Stored(9, 1, "fetched");
  fetched.text = "fetched";
  // An empty expectation means append. Both index and replace count in the rows as given: the own
  // comment 2 belongs at 1, right after comment 1, and takes the place of row 2, whose text holds
  // all of its characters plus a face. Without a match age decides: of 70000 and 30000 ms, the
  // second is under 60 s.
  const Case cases[] = {
      {"a fetched comment is appended", {Confirmed(1)}, fetched, {}},
      {"stored rows stay in id order",
       {Confirmed(1), Confirmed(3)},
       Stored(2, 1, "b"),
       {.index = 1}},
      {"a stored comment twice is one row",
       {Confirmed(1), Confirmed(2)},
       Stored(2, 1, "b"),
       {.ignore = true}},
      {"another user's comment goes before the pending one",
       {Confirmed(1), Pending(pending_with_face, 1000)},
       Stored(2, 1, answer),
       {.index = 1}},
      {"the own comment replaces the pending row it confirms",
       {Confirmed(1), Pending("other", 5000), Pending(pending_with_paren, 1000)},
       Stored(2, kSelf, answer),
       {.index = 1, .replace = 2}},
      {"no match: the oldest row under 60 s",
       {Pending("old", 70000), Pending("new", 30000)},
       Stored(2, kSelf, "zzz"),
       {.index = 0, .replace = 1}},
      {"none under 60 s: the first pending row",
       {Pending("old", 70000)},
       Stored(2, kSelf, "zzz"),
       {.index = 0, .replace = 0}},
      {"after all stored rows it is appended", {Confirmed(1)}, Stored(4, 1, "d"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(jwtalk::PlaceReply(c.rows, c.reply, kSelf, kNow), c.expected);
  }
}

TEST(FeedReplyRules, StoredCommentsNeedIdsBizAndContent) {
  FeedReply reply = Stored(2, 1, "b");
  EXPECT_TRUE(jwtalk::IsUsableStoredReply(reply));
  reply.rid = reply.fid = 0;
  EXPECT_FALSE(jwtalk::IsUsableStoredReply(reply));
  reply = Stored(2, 1, "b");
  reply.biz.clear();
  EXPECT_FALSE(jwtalk::IsUsableStoredReply(reply));
}

TEST(FeedReplyRules, TextMatchesWithGapsAndAfterTheAnswersColon) {
  struct Case {
    const char* row;
    const char* arriving;
    bool match;
  };
  // The arriving text must appear in the row's in order, though not unbroken: "acb" fails on "abc"
  // as no b follows the c. Answers are compared after the colon, ASCII or full-width, so the names
  // may differ.
  const Case cases[] = {
      {"hi (smile)", "hi ", true},
      {"hi", "hi there", false},
      {"abc", "acb", false},
      {"\xE5\x9B\x9E\xE5\xA4\x8D"
       "a:hi",
       "\xE5\x9B\x9E\xE5\xA4\x8D"
       "bbbbbbb:hi",
       true},
      {"\xE5\x9B\x9E\xE5\xA4\x8D"
       "a\xEF\xBC\x9Ahi!",
       "\xE5\x9B\x9E\xE5\xA4\x8D"
       "b:hi",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.row) + " / " + c.arriving);
    EXPECT_EQ(jwtalk::CommentTextMatches(c.row, c.arriving), c.match);
  }
  std::string text;
  ASSERT_TRUE(jwtalk::ReadReplyText("<reply><x><con>a <b>bold</b> word</con></x></reply>", text));
  EXPECT_EQ(text, "a bold word");
  EXPECT_FALSE(jwtalk::ReadReplyText("<reply/>", text));
}

TEST(FeedReplyRules, RowsAreSizedNumberedAndWidenedByKind) {
  // A low row is raised to 50. Content of 50 gets 13 more, but 296 gets only 1, and 300 is kept as
  // it is.
  EXPECT_EQ(jwtalk::ReplyRowHeight(10), 50);
  EXPECT_EQ(jwtalk::ReplyRowHeight(50), 63);
  EXPECT_EQ(jwtalk::ReplyRowHeight(296), 297);
  EXPECT_EQ(jwtalk::ReplyRowHeight(300), 300);
  EXPECT_EQ(jwtalk::ReplyLayoutWidth(110), 300);
  EXPECT_EQ(jwtalk::ReplyLayoutWidth(502), 400);
  // A row without a number yields 0 and uses none up, so the third row is 2.
  EXPECT_EQ(jwtalk::NumberRows({true, false, true, true}), (std::vector<int>{1, 0, 2, 3}));

  // Line breaks and a br count as empty, so a space goes in before the last closing tag.
  std::string html = "<font>a</font><font>\r\n<br/></font>";
  jwtalk::PadEmptyLastFont(html);
  EXPECT_EQ(html, "<font>a</font><font>\r\n<br/> </font>");
  html = "<font>a</font>";
  jwtalk::PadEmptyLastFont(html);
  EXPECT_EQ(html, "<font>a</font>");
}

}  // namespace
