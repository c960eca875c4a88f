/*
 * Checks the feed item model: its defaults, the kind predicates, the key that Validate assigns,
 * the fields that ParseFields reads from XML, and the helpers that derive keys from page
 * addresses. The parsing tests go through ParsedFeed, which wraps a fragment in an "f" element of
 * the feed namespace and applies it to a fresh Feed. Keys are strings of parts joined by
 * underscores, such as 9_502_7, or an id or resource behind a "#" or "@" mark.
 */
#include "social/feed.h"

#include "net/message_queue.h"
#include "net/xml_element.h"
#include "social/feed_urls.h"
#include "social/feed_xml.h"
#include <gtest/gtest.h>

namespace jwtalk {
namespace {

// Declared as the default namespace, it also covers the unprefixed elements nested inside "f".
std::string Ns() { return "xmlns=\"" + FeedNamespace() + "\""; }

// A Feed of the given kind whose derived fields come from `content_xml` (the "f" element).
Feed ParsedFeed(int type, int stype, const std::string& inner) {
  Feed feed;
  feed.type = type;
  feed.stype = stype;
  // ParseFields uses the actor when it builds the share list address, which is why 1001 turns up
  // there as id.
  feed.actor = 1001;
  const auto root = ParseFeedXml("<f " + Ns() + ">" + inner + "</f>");
  // The fatal ASSERT macros need a function returning void, so a failed parse is recorded here and
  // the feed is returned without its derived fields.
  EXPECT_TRUE(root) << inner;
  if (root) {
    feed.ParseFields(*root);
  }
  return feed;
}

TEST(Feed, DefaultsAndCopiesAreIndependent) {
  Feed feed;
  EXPECT_TRUE(feed.unread);
  EXPECT_FALSE(feed.starred || feed.liked || feed.canlike || feed.offline);
  EXPECT_EQ(feed.tplver, 0.0f);
  feed.photourls = {"a", "b"};
  Feed copy = feed;
  copy.photourls[0] = "z";
  EXPECT_EQ(feed.photourls[0], "a");

  auto payload = NewFeedMessageData(feed);
  // The payload is handed out through a base pointer; the cast proves that a receiver can get the
  // Feed back out of it.
  auto* typed = dynamic_cast<net::TypedMessageData<Feed>*>(payload.get());
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->data().photourls, feed.photourls);
}

TEST(Feed, KindPredicates) {
  struct Case {
    int type, stype, view_kind;
    bool known;
  };
  // View kind and known kind are separate answers: 6/603 keeps view kind 2 though it is not known,
  // while 2/203 is known with view kind 0. Type 5 needs the right stype as well, since 5/501 drops
  // to 0.
  constexpr Case kCases[] = {
      {5, 502, 3, true},  {5, 501, 0, false}, {6, 601, 2, true},  {6, 603, 2, false},
      {7, 701, 1, true},  {7, 709, 1, false}, {2, 201, 0, false}, {2, 203, 0, true},
      {2, 206, 0, true},  {1, 107, 4, true},  {1, 105, 0, false}, {0, 0, 0, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.stype));
    Feed feed;
    feed.type = c.type;
    feed.stype = c.stype;
    EXPECT_EQ(feed.GetViewKind(), c.view_kind);
    EXPECT_EQ(feed.IsKnownKind(), c.known);
  }
  Feed story;
  story.content = "<xfe:f/>";
  EXPECT_TRUE(story.IsStory());
  // A reply element in the content is what turns a story into a non-story.
  story.content = "<xfe:f><xfe:reply>x</xfe:reply></xfe:f>";
  EXPECT_FALSE(story.IsStory());
}

TEST(Feed, ValidateGivesEveryUsableItemABizKey) {
  Feed feed;
  feed.actor = 5;
  feed.content = "<f/>";
  feed.type = 5;
  EXPECT_FALSE(feed.Validate());  // id 0

  feed.id = 7;
  // The text "null" counts as no resource, so the key falls back to "#" and the id.
  feed.resource = "null";
  ASSERT_TRUE(feed.Validate());
  EXPECT_EQ(feed.biz, "#7");

  feed.biz.clear();
  // A real resource wins over the id 7, which is still set. The key is cleared first so that
  // Validate has to make a new one.
  feed.resource = "123";
  ASSERT_TRUE(feed.Validate());
  EXPECT_EQ(feed.biz, "@123");

  Feed notice = feed;
  notice.biz.clear();
  // The resource is still 123, yet this type 3 item with a negative id is keyed by its id.
  notice.id = -9;
  notice.type = 3;
  ASSERT_TRUE(notice.Validate());
  EXPECT_EQ(notice.biz, "#-9");

  Feed no_actor = feed;
  no_actor.actor = 0;
  EXPECT_FALSE(no_actor.Validate());
  // A refused item has its id set to 0, so the refusal can be seen on the item as well as in the
  // result.
  EXPECT_EQ(no_actor.id, 0);

  Feed broken_notice = notice;
  broken_notice.type = 0;
  // Neither element is closed, so this content is not well-formed XML.
  broken_notice.content = "<f><link>";
  EXPECT_FALSE(broken_notice.Validate());
  EXPECT_EQ(broken_notice.id, 0);
}

TEST(Feed, ParseFieldsReadsEachShareKind) {
  // The owner id is 2^33 + 1, so it comes through whole only if it is held in more than 32 bits.
  const std::string owner = "<owner><name>Own</name><id>8589934593</id></owner>";
  {
    Feed f = ParsedFeed(1, 101, "<share><id>3</id><user><id>55</id><name>Eve</name></user></share>");
    EXPECT_EQ(f.objid, 3);
    EXPECT_EQ(f.targeturl, "http://www.social.example/55");
    EXPECT_EQ(f.title, "Eve");
    // The address joins the actor 1001 and the share id 3, which appears again in the fragment.
    EXPECT_EQ(f.sharelisturl,
              "http://share.social.example/share/ShareList.do?id=1001&share_id=3#share_3");
  }
  {
    Feed f = ParsedFeed(1, 102, "<share><id>4</id><blog><url>bu</url><title>bt</title><id>6</id>" +
                                    owner + "</blog></share>");
    EXPECT_EQ(f.targeturl, "bu");
    EXPECT_EQ(f.blogid, 6);
    EXPECT_EQ(f.ownerid, 8589934593);
  }
  {
    Feed f = ParsedFeed(1, 103, "<share><album><url>au</url><title>at</title><id>9</id>"
                                "<photo><bigImage>b</bigImage><image>i</image><url>pu</url>"
                                "<digest>d</digest><id>10</id></photo>" + owner + "</album></share>");
    EXPECT_EQ(f.albumid, 9);
    EXPECT_EQ(f.bigimage, "b");
    EXPECT_EQ(f.mediaurl, "pu");
    EXPECT_EQ(f.photoid, 10);
    EXPECT_EQ(f.ownername, "Own");
  }
  {
    Feed f = ParsedFeed(1, 104, "<share><album><url>au</url><image>ai</image></album></share>");
    EXPECT_EQ(f.image, "ai");
    // An album without an id leaves albumid at 0.
    EXPECT_EQ(f.albumid, 0);
  }
  {
    Feed f = ParsedFeed(1, 106, "<share><thread><url>tu</url><title>tt</title></thread></share>");
    EXPECT_EQ(f.targeturl, "tu");
  }
  {
    Feed f = ParsedFeed(1, 107, "<share><shared_link><eurl>eu</eurl><title>lt</title></shared_link></share>");
    EXPECT_EQ(f.targeturl, "eu");
    EXPECT_EQ(f.title, "lt");
  }
  {
    Feed f = ParsedFeed(1, 110, "<share><eurl>ve</eurl></share>");
    EXPECT_EQ(f.targeturl, "ve");  // no video element: no owner read
    EXPECT_EQ(f.ownerid, 0);
  }
  {
    Feed f = ParsedFeed(1, 111, "<share><music><url>mu</url><title>mt</title><singer>S</singer></music></share>");
    EXPECT_EQ(f.singer, "S");
  }
  {
    Feed f = ParsedFeed(1, 107, "<from><name>Al</name><fID>99999999999</fID></from>");
    EXPECT_EQ(f.actorname, "Al");
    EXPECT_EQ(f.actor, 1001);  // beyond 32 bits: unchanged
    // Without a share element there is no share id, and the list address stays empty.
    EXPECT_EQ(f.sharelisturl, "");
  }
}

TEST(Feed, ParseFieldsReadsStatusActivityAndPhotoLists) {
  Feed status = ParsedFeed(5, 502,
                           "<dID>12</dID><status><raw>r</raw><title>t</title><from><name>O</name>"
                           "<id>2</id></from><re><id>3</id><title>rt</title><raw>rr</raw></re>"
                           "<web><title>w</title></web></status><from><name>A</name><id>4</id></from>");
  EXPECT_EQ(status.objid, 12);
  EXPECT_EQ(status.statusraw, "r");
  // The status has its own "from", read into the owner fields, apart from the outer "from" that
  // fills fromid.
  EXPECT_EQ(status.ownername, "O");
  EXPECT_EQ(status.reid, 3);
  EXPECT_EQ(status.reraw, "rr");
  EXPECT_EQ(status.webtitle, "w");
  EXPECT_EQ(status.fromid, 4);

  Feed likes = ParsedFeed(2, 201, "<likes><likes_link><eurl>e</eurl><title>T</title></likes_link></likes>");
  EXPECT_EQ(likes.targeturl, "e");
  EXPECT_EQ(likes.title, "T");

  Feed album = ParsedFeed(7, 709, "<album><id>5</id><photo><url>a</url></photo><photo><url>b</url>"
                                  "</photo></album>");
  EXPECT_EQ(album.photourls, (std::vector<std::string>{"a", "b"}));

  // Parsing twice appends the photos a second time.
  const auto root = ParseFeedXml("<f " + Ns() + "><album><photo><url>a</url></photo></album></f>");
  album.ParseFields(*root);
  // Two photos from the first parse and one from the second make three.
  EXPECT_EQ(album.photourls.size(), 3u);
}

TEST(FeedUrls, QueryParametersAndLegacyPageKeys) {
  EXPECT_EQ(GetQueryParam("a?x=1&id=2#t", "id"), "2");
  EXPECT_EQ(GetQueryParam("a?x=1&id=2#t", "x"), "1");
  EXPECT_EQ(GetQueryParam("a?x=1&id=2#t", "y"), "");
  EXPECT_EQ(StripUrlFragment("p#q#r"), "p");
  EXPECT_EQ(StripUrlFragment("p"), "p");
  // The key is doingId, the kind 502, then id: 9_502_7. The order of the parameters in the address
  // does not matter.
  EXPECT_EQ(BizFromUrl("http://status.social.example/getdoing.do?id=7&doingId=9"), "9_502_7");
  EXPECT_EQ(BizFromUrl("http://blog.social.example/GetEntry.do?id=3&owner=4"), "3_601_4");
  // Without an owner the key cannot be completed, so the result is empty; a host that is not
  // recognised gives the same.
  EXPECT_EQ(BizFromUrl("http://photo.social.example/getphoto.do?id=3"), "");
  EXPECT_EQ(BizFromUrl("http://elsewhere.example/getdoing.do?id=7&doingId=9"), "");

  Feed feed;
  // The kind in a share's key comes from the feed's share_type, not from the address: 2 gives 103,
  // and 5 gives no key.
  feed.share_type = 2;
  const std::string list = "http://share.social.example/share/ShareList.do?id=5&share_id=8";
  EXPECT_EQ(ShareBizFromUrl(list, feed), "8_103_5");
  // "id" changes meaning between the two pages: in ShareList it is the owner beside share_id, in
  // GetShare it is the share beside owner. Both lead to 8_103_5.
  EXPECT_EQ(ShareBizFromUrl("http://share.social.example/share/GetShare.do?owner=5&id=8", feed),
            "8_103_5");
  feed.share_type = 5;
  EXPECT_EQ(ShareBizFromUrl(list, feed), "");
  EXPECT_TRUE(BizContainsPart("1_502_3", 502));
  // Whole parts are compared, so 502 is not found inside 1502.
  EXPECT_FALSE(BizContainsPart("1502_3", 502));
}

TEST(FeedReply, ValidityAndTheStypeInItsBiz) {
  FeedReply reply;
  EXPECT_FALSE(reply.IsValid());
  reply.rid = 1;
  reply.biz = "b";
  reply.content = "<r/>";
  EXPECT_TRUE(reply.IsValid());
  // Four parts yield the third one as the stype; a key of three parts yields 0.
  reply.biz = "1_2_3_4";
  EXPECT_EQ(reply.SplitBiz(), 3);
  reply.biz = "1_502_3";
  EXPECT_EQ(reply.SplitBiz(), 0);
  reply.biz = "";
  EXPECT_EQ(reply.SplitBiz(), 0);
}

}  // namespace
}  // namespace jwtalk
