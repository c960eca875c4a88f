/*
 * Feeds XML fixtures to ParseFeedElement and checks the Feed and the comments it fills in. The
 * cases cover a full story, two kinds of notice, an item without an id, one whose actor is too
 * large, and one without a biz key. The last one also parses the stored content again with
 * ParseFields, which reads the photo details.
 */
#include "social/feed_element.h"

#include "net/xml_element.h"
#include "social/feed.h"
#include "support/fixtures.h"
#include <gtest/gtest.h>

namespace jwtalk {
namespace {

struct Parsed {
  bool ok = false;
  Feed feed;
  std::vector<FeedReply> replies;
};

// Uses EXPECT and an if because ASSERT returns without a value and cannot be used in a function
// that returns one. A fixture that is not valid XML leaves ok false.
Parsed ParseFixture(const std::string& name) {
  Parsed parsed;
  const auto xfeed = net::XmlElement::ForStr(
      testing_support::ReadFileBytes(testing_support::FixturePath("social/xfeed/" + name)));
  EXPECT_TRUE(xfeed) << name;
  if (xfeed) {
    // feed and replies are kept even when this returns false, so a test can see how far the
    // reading got.
    parsed.ok = ParseFeedElement(*xfeed, parsed.feed, parsed.replies);
  }
  return parsed;
}

TEST(ParseFeedElement, ReadsAStoryWithItsCountsCommentsAndTemplates) {
  const Parsed p = ParseFixture("story.xml");
  ASSERT_TRUE(p.ok);
  const Feed& f = p.feed;
  EXPECT_EQ(f.id, 9000000001);
  EXPECT_EQ(f.actor, 1001);
  EXPECT_EQ(f.type, 5);
  EXPECT_EQ(f.stype, 502);  // the first f's type wins over the element's stype
  EXPECT_EQ(f.typen, "status");
  EXPECT_EQ(f.resource, "77");
  EXPECT_EQ(f.biz, "s_502_1001");  // from the first f; the second f's "other" is not taken
  EXPECT_EQ(f.fromname, "Ann Lee");
  EXPECT_EQ(f.replycount, 3);  // "x" does not read: the 3 of the first f stays
  EXPECT_EQ(f.likescount, 5);
  EXPECT_EQ(f.icon, "status.png");
  EXPECT_EQ(f.template_, "[* {{#from}}{{name:x-q}}{{/from}}]");
  EXPECT_FALSE(f.offline);
  // The content is XML written out again with the xfe prefix and its namespace declaration, and
  // text such as "&" stays escaped.
  EXPECT_TRUE(f.content.starts_with("<xfe:f xmlns:xfe=")) << f.content;
  EXPECT_NE(f.content.find("<xfe:raw>hello &amp; bye</xfe:raw>"), std::string::npos);
  EXPECT_FALSE(f.IsStory());  // its content carries comments

  // Two comments (the repeated rid 501 counted once), then the item's own comment record.
  ASSERT_EQ(p.replies.size(), 3u);
  EXPECT_EQ(p.replies[0].rid, 501);
  EXPECT_EQ(p.replies[0].ruid, 1002);
  EXPECT_EQ(p.replies[0].timetext, "10:00");
  EXPECT_EQ(p.replies[0].biz, "s_502_1001");
  EXPECT_TRUE(p.replies[0].content.starts_with("<xfe:reply"));
  EXPECT_EQ(p.replies[1].rid, 502);
  // The item's own record is told apart from real comments by rid 0, and it carries the whole
  // content of the item.
  EXPECT_EQ(p.replies[2].fid, f.id);
  EXPECT_EQ(p.replies[2].rid, 0);
  EXPECT_EQ(p.replies[2].content, f.content);
}

TEST(ParseFeedElement, ANoticeTakesItsLinkAndTheStoryItRefersTo) {
  const Parsed legacy = ParseFixture("notice.xml");
  ASSERT_TRUE(legacy.ok);
  EXPECT_EQ(legacy.feed.id, -42);
  // Without a story key, the notice is keyed by "#" and its negative id.
  EXPECT_EQ(legacy.feed.biz, "#-42");
  EXPECT_EQ(legacy.feed.stypei, 7);
  EXPECT_EQ(legacy.feed.share_type, 2);
  EXPECT_EQ(legacy.feed.link, "http://status.social.example/getdoing.do?id=7&doingId=9");
  // The key of the story referred to starts with the link's doingId, 9, and ends with its id, 7.
  EXPECT_EQ(legacy.feed.refbiz, "9_502_7");
  EXPECT_EQ(legacy.feed.fromname, "Cy");

  const Parsed share = ParseFixture("share-notice.xml");
  ASSERT_TRUE(share.ok);
  EXPECT_EQ(share.feed.refbiz, "8_103_5");
}

TEST(ParseFeedElement, WithoutAnIdOnlyTheCommentsCount) {
  const Parsed p = ParseFixture("missing-id.xml");
  // True does not promise a story: the id is 0 here and only the comment is usable, so callers
  // have to check the id as well.
  EXPECT_TRUE(p.ok);
  EXPECT_EQ(p.feed.id, 0);
  ASSERT_EQ(p.replies.size(), 1u);
  EXPECT_EQ(p.replies[0].biz, "b_502_1");
}

TEST(ParseFeedElement, AnActorBeyond32BitsYieldsNoItem) {
  const Parsed p = ParseFixture("wide-actor.xml");
  EXPECT_FALSE(p.ok);
  // The largest 64-bit value passes as an id, and fields read before the failure keep their
  // values. The actor stays at its default 0 instead of a truncated number.
  EXPECT_EQ(p.feed.id, 9223372036854775807);  // read before the actor stopped the reading
  EXPECT_EQ(p.feed.actor, 0);
  EXPECT_TRUE(p.feed.offline);
}

TEST(ParseFeedElement, AStoryWithoutBizIsKeyedByItsResourceAndReadsItsPhotos) {
  Parsed p = ParseFixture("no-biz.xml");
  ASSERT_TRUE(p.ok);
  // The replacement key is "@" followed by the resource.
  EXPECT_EQ(p.feed.biz, "@123");
  EXPECT_EQ(p.feed.stype, 702);
  EXPECT_EQ(p.feed.actor, 99);
  const auto root = net::XmlElement::ForStr(p.feed.content);
  ASSERT_TRUE(root) << p.feed.content;
  // Works on the tree of the stored content, so this also proves that the content can be parsed on
  // its own.
  p.feed.ParseFields(*root);
  // 8589934592 is 2 to the 33rd and would not survive a 32-bit field.
  EXPECT_EQ(p.feed.albumid, 8589934592);
  // Three addresses but two images and two pids: the lists differ in length, so one index does not
  // name the same photo in each of them.
  EXPECT_EQ(p.feed.photourls, (std::vector<std::string>{"u0", "u1", "u2"}));
  EXPECT_EQ(p.feed.images, (std::vector<std::string>{"i0", "i1"}));
  EXPECT_EQ(p.feed.pids, (std::vector<std::string>{"p0", "p1"}));
  EXPECT_EQ(p.feed.digest, "d2");  // the last photo that has one
}

}  // namespace
}  // namespace jwtalk
