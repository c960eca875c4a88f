/*
 * Checks how a stream post written as JSON is matched to a story kind, and how that kind turns the
 * post into a jwtalk::Feed with XML content. A test passes its JSON through Post(), then either
 * asks MakeStoryTemplate() for the kind or lets StreamPostToFeed() build the whole record with
 * Ann() as its actor. Where the content matters, it is parsed again and read back through the
 * feed's own fields, so writing and reading are checked against each other. The fixture first
 * points the shared FBUserConfigInfo at the template folder, which has to happen before a story is
 * expanded.
 */
#include "social/story_templates.h"

#include "net/xml_element.h"
#include "social/fb_user_config_info.h"
#include "social/feed.h"
#include "registered_escapers.h"
#include "support/fixtures.h"
#include "talk/xmpp_names.h"
#include <ctemplate/template.h>
#include <ctemplate/template_dictionary.h>
#include "parse_json.h"
#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>

namespace kerv {
namespace {

// The JSON may name just the keys a case is about; no check is made here that a key is present.
FBStreamPost Post(const std::string& json) {
  FBStreamPost post;
  post.Read(ParseJson(json));
  return post;
}

// DO_NOT_STRIP keeps white space as written, so results can be compared character for character.
// StringToTemplate hands over ownership and gives null for a text it can't parse; the && then
// stops before the null is used. The check is an EXPECT because an ASSERT can't stand in a
// function that returns a value, so after a failure the caller still gets a string.
std::string Expand(const std::string& text, const ctemplate::TemplateDictionary& dict) {
  const std::unique_ptr<ctemplate::Template> tpl(
      ctemplate::Template::StringToTemplate(text, ctemplate::DO_NOT_STRIP));
  std::string out;
  EXPECT_TRUE(tpl && tpl->Expand(&out, &dict)) << text;
  return out;
}

// The id is negative on purpose to be seen again: it comes back with its sign as feed.actor, at
// the end of feed.biz and as src_userid.
FBUserRecord Ann() {
  FBUserRecord user;
  user.id = -1001;
  user.name = "Ann";
  user.pic_small = "http://pic/ann.jpg";
  return user;
}

// Our shipped story templates, from the repository's data folder.
class StoryTemplates : public ::testing::Test {
 protected:
  // The path belongs to a process-wide instance and outlives the test. lexically_normal() folds
  // the ".." parts by text alone, without looking at the disk.
  void SetUp() override {
    FBUserConfigInfo::Instance().SetDataPath(
        testing_support::FixturePath("../../data/story").lexically_normal().string());
  }
};

// For type 46 the media decide: none gives 502, one to three photos 702, four photos 703, a video
// 110. For type 80 the attachment's object type goes before its media: a photo object gives 103
// even though its one medium is a link, which without the object type gives 107.
TEST_F(StoryTemplates, TheKindFollowsThePostTypeAndItsMedia) {
  struct Case {
    const char* json;
    int stype;  // 0: no kind
  };
  const std::string photo = R"({"type":"photo","src":"s_a.jpg"})";
  // Joins n copies of the same photo with commas, the first without one, so photos(1) and
  // photos(4) differ in nothing but the count.
  auto photos = [&](int n) {
    std::string list;
    for (int i = 0; i < n; ++i) list += (i ? "," : "") + photo;
    return R"({"type":46,"attachment":{"media":[)" + list + "]}}";
  };
  // Both columns are strings so that they fit one array: the post, then the expected stype in
  // digits. "0" means that no kind is found.
  const std::string cases_json[][2] = {
      {R"({"type":46})", "502"},
      {R"({"type":46,"place":7})", "0"},
      {photos(1), "702"},
      {photos(3), "702"},
      {photos(4), "703"},
      {R"({"type":46,"attachment":{"media":[{"type":"video"}]}})", "110"},
      {R"({"type":46,"attachment":{"media":[{"type":"link"}]}})", "0"},
      {R"({"type":247})", "701"},
      {R"({"type":80,"attachment":{"fb_object_type":"photo","media":[{"type":"link"}]}})", "103"},
      {R"({"type":80,"attachment":{"fb_object_type":"video"}})", "110"},
      {R"({"type":80,"attachment":{"media":[{"type":"link"}]}})", "107"},
      {R"({"type":80,"attachment":{"media":[{"type":"swf"}]}})", "0"},
      {R"({"type":80})", "107"},
      {R"({"type":65})", "704"},
      {R"({"type":66})", "601"},
      {R"({"type":128})", "110"},
      {R"({"type":237})", "0"},
  };
  for (const auto& c : cases_json) {
    SCOPED_TRACE(c[0]);
    const auto kind = MakeStoryTemplate(Post(c[0]));
    // A null kind is compared as 0, so a post without a kind and one with the wrong kind fail in
    // the same readable way.
    EXPECT_EQ(kind ? kind->GetStype() : 0, std::stoi(c[1]));
  }
}

TEST_F(StoryTemplates, FriendActivityIsReadFromTheStoryText) {
  // Puts the given number of tags into the nested description_tags list. They carry the same name,
  // so a case varies only the text and the tag count.
  auto post = [](const std::string& description, int tags) {
    std::string list;
    for (int i = 0; i < tags; ++i) list += std::string(i ? "," : "") + R"({"name":"Ann"})";
    return Post(R"({"description":")" + description + R"(","description_tags":[[)" + list + "]]}");
  };
  EXPECT_EQ(ClassifyStoryText(post("Ann likes Bo's link.", 2)), StoryTextKind::kLikes);
  EXPECT_EQ(ClassifyStoryText(post("Ann played a game", 1)), StoryTextKind::kPlayed);
  EXPECT_EQ(ClassifyStoryText(post("Ann is now friends with Bo", 2)), StoryTextKind::kBefriend);
  EXPECT_EQ(ClassifyStoryText(post("Ann and Bo are now friends.", 5)), StoryTextKind::kBefriendEx);
  // Near misses: the verb must follow the tagged name after exactly one space. "Annlikes x" has
  // none and "Ann  likes x" has two. The last case comes without tags, so there is no name to
  // match the start of the text with.
  EXPECT_EQ(ClassifyStoryText(post("Annlikes x", 1)), StoryTextKind::kNone);
  EXPECT_EQ(ClassifyStoryText(post("Ann  likes x", 1)), StoryTextKind::kNone);
  EXPECT_EQ(ClassifyStoryText(post("Ann likes", 0)), StoryTextKind::kNone);

  // The text alone doesn't settle the kind. This befriending text gives no kind under type 0 and
  // 205 under type 8, while "Ann likes x" in the last test of this file gives 201 under type 0.
  FBStreamPost befriend = post("Ann is now friends with Bo", 2);
  befriend.type = 0;
  EXPECT_EQ(MakeStoryTemplate(befriend), nullptr);
  befriend.type = 8;
  EXPECT_EQ(MakeStoryTemplate(befriend)->GetStype(), 205);
}

TEST_F(StoryTemplates, AStatusPostBecomesACompleteFeed) {
  const FBStreamPost post = Post(R"({"post_id":"12_34","type":46,"source_id":1001,
      "created_time":1300000000,"updated_time":1300000100,"message":"Hi there",
      "comments":{"count":2},"likes":{"count":3,"user_likes":true,"can_like":true},
      "share_count":4})");
  jwtalk::Feed feed;
  ASSERT_TRUE(StreamPostToFeed(Ann(), post, feed));
  // The post id is split at its underscore: "12_34" gives the feed id 34 and the resource "34",
  // and both halves go into the link.
  EXPECT_EQ(feed.id, 34);
  EXPECT_EQ(feed.resource, "34");
  EXPECT_EQ(feed.link, "http://www.social.example/12/posts/34");
  EXPECT_EQ(feed.actor, -1001);
  EXPECT_EQ(feed.type, 5);
  EXPECT_EQ(feed.stype, 502);
  // The key joins post id, stype and actor: 12_34, 502 and -1001. The same post under another
  // actor or kind therefore gets a different biz.
  EXPECT_EQ(feed.biz, "12_34_502_-1001");
  EXPECT_EQ(feed.replycount, 2);
  EXPECT_EQ(feed.likescount, 3);
  EXPECT_EQ(feed.sharecount, 4);
  // liked and canlike follow the post's likes object; offline and unread have no counterpart in
  // the JSON and still must be set.
  EXPECT_TRUE(feed.liked && feed.canlike && feed.offline && feed.unread);

  const auto root = net::XmlElement::ForStr(feed.content);
  // Has to be an ASSERT, since the next line dereferences root.
  ASSERT_TRUE(root) << feed.content;
  feed.ParseFields(*root);
  EXPECT_EQ(feed.fromname, "Ann");
  EXPECT_EQ(feed.statusraw, "Hi there");
  EXPECT_EQ(feed.objid, 34) << "the status id a forward names";
  EXPECT_EQ(feed.reid, 0) << "no forward";
}

// A forward of a status carries, as the feed service's own items do, the status it forwards:
// its id, author and text, with the forward's whole text as its web title.
TEST_F(StoryTemplates, AForwardNamesTheStatusItForwards) {
  // The first case meets both conditions for a forward: the object is a status, and its id has an
  // owner before the underscore, so "1002_77" gives owner 1002 and status 77. The other two cases
  // break one condition each. The name and description hold markup characters to show that they
  // survive the way through XML.
  const struct {
    const char* what;
    const char* attachment;
    int64_t root_id;  // 0: read as no forward
  } cases[] = {
      {"a forward",
       R"({"fb_object_type":"status","fb_object_id":"1002_77","name":"Bo <b>",
           "description":"the root & more"})",
       77},
      {"another kind of object", R"({"fb_object_type":"link","fb_object_id":"1002_77"})", 0},
      {"no owner in the id", R"({"fb_object_type":"status","fb_object_id":"77"})", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const FBStreamPost post = Post(R"({"post_id":"12_34","type":46,"source_id":1001,
        "message":"So true! Transfer fromBo <b>:the root & more","attachment":)" +
                                   std::string(c.attachment) + "}");
    jwtalk::Feed feed;
    ASSERT_TRUE(StreamPostToFeed(Ann(), post, feed));
    ASSERT_EQ(feed.stype, 502);
    ASSERT_TRUE(feed.ParseContent()) << feed.content;
    EXPECT_EQ(feed.objid, 34);
    EXPECT_EQ(feed.reid, c.root_id);
    // Without a forward the owner and web title must stay at their empty values; the checks below
    // apply to a real forward only.
    if (c.root_id == 0) {
      EXPECT_EQ(feed.ownerid, 0);
      EXPECT_EQ(feed.webtitle, "");
      continue;
    }
    EXPECT_EQ(feed.ownerid, 1002);
    EXPECT_EQ(feed.ownername, "Bo <b>");
    EXPECT_EQ(feed.reraw, "the root & more");
    EXPECT_EQ(feed.retitle, "the root & more");
    // The web title and the raw status both keep the whole message, including the quoted tail,
    // while reraw above holds nothing but the root's own text.
    EXPECT_EQ(feed.webtitle, post.message);
    EXPECT_EQ(feed.statusraw, post.message);
  }
}

TEST_F(StoryTemplates, HostileTextStaysLiteralThroughContentAndRendering) {
  // ctemplate looks up custom modifiers such as x-q while it parses a template, so they must be
  // registered before the template is set.
  jwtalk::EnsureEscapers();
  const FBStreamPost post = Post(R"({"post_id":"12_34","type":46,"source_id":1001,
      "message":"[^evil^ x]&`<a href='j'>@@_aic:1&1</a>"})");
  jwtalk::Feed feed;
  ASSERT_TRUE(StreamPostToFeed(Ann(), post, feed));
  feed.SetTemplate("{{#status}}{{raw:x-q}}{{/status}}");
  std::string qtf;
  ASSERT_TRUE(feed.RenderQtf(qtf, "", false));
  // In the message's part of the result, the characters [ ^ ] & = ' @ _ : and the backquote each
  // get a backquote in front, while angle brackets and the slash stay bare. The opening bracket
  // with its format codes and the last bracket are the frame that RenderQtf adds, and so they
  // carry no backquote.
  EXPECT_EQ(qtf, "[@(51,51,51)px6;+78 `[`^evil`^ x`]`&``<a href`=`'j`'>`@`@`_aic`:1`&1</a>]");
}

// An empty id, an id without an underscore and one with nothing after it are refused with false.
// The last case has a good id but a type without a story kind, which is refused the same way.
TEST_F(StoryTemplates, UnusablePostIdsGiveNoFeed) {
  jwtalk::Feed feed;
  EXPECT_FALSE(StreamPostToFeed(Ann(), Post(R"({"post_id":"","type":46})"), feed));
  EXPECT_FALSE(StreamPostToFeed(Ann(), Post(R"({"post_id":"1234","type":46})"), feed));
  EXPECT_FALSE(StreamPostToFeed(Ann(), Post(R"({"post_id":"12_","type":46})"), feed));
  // A number part that isn't all digits raises an exception instead of returning false, so a
  // caller has to be ready for both.
  EXPECT_THROW(StreamPostToFeed(Ann(), Post(R"({"post_id":"12_3x","type":46})"), feed),
               Json::LogicError);
  EXPECT_FALSE(StreamPostToFeed(Ann(), Post(R"({"post_id":"12_3","type":237})"), feed));
}

TEST_F(StoryTemplates, PhotoSizesAndPictureAddresses) {
  ctemplate::TemplateDictionary dict("t");
  const FBStreamPost post = Post(R"({"type":247,"attachment":{"media":[{"type":"photo",
      "src":"http://p/a_s.jpg","href":"h","photo":{"pid":"p1","width":200,"height":150}}]}})");
  const auto kind = MakeStoryTemplate(post);
  ASSERT_TRUE(kind->Fill(Ann(), post, dict));
  // The 200 by 150 photo is shown at 100 by 75, keeping its proportions, and the big picture's
  // address has _n where the small one has _s.
  EXPECT_EQ(Expand("{{photo_img_width}}x{{photo_img_height}} {{photo_big_img}}", dict),
            "100x75 http://p/a_n.jpg");
  EXPECT_EQ(BaseTemplate::BigImageUrl("http://p/pic.jpg"), "http://p/pic.jpg_n.jpg");
  EXPECT_THROW((void)BaseTemplate::BigImageUrl("http://p/pic"), std::out_of_range);
}

// A story of several photos holds one photo element per photo of its post, each with its
// picture: an element without one would show as an empty picture in the list.
TEST_F(StoryTemplates, APhotosStoryHoldsAnElementForEachOfItsPhotosOnly) {
  // 3 and 4 lie on either side of the step from stype 702 to 703; 13 shows that the larger kind
  // isn't tied to four photos.
  for (const int count : {1, 2, 3, 4, 13}) {
    SCOPED_TRACE(count);
    std::string media;
    for (int i = 0; i < count; ++i) {
      // Every photo gets its own number in address and pid, so a picture that is repeated, dropped
      // or out of order shows up below.
      media += std::string(i ? "," : "") + R"({"type":"photo","src":"https://p/)" +
               std::to_string(i) + R"(_s.jpg","photo":{"pid":"p)" + std::to_string(i) + R"("}})";
    }
    jwtalk::Feed feed;
    ASSERT_TRUE(StreamPostToFeed(
        Ann(), Post(R"({"post_id":"12_34","type":46,"attachment":{"media":[)" + media + "]}}"),
        feed));
    EXPECT_EQ(feed.stype, count <= 3 ? 702 : 703);
    const auto root = net::XmlElement::ForStr(feed.content);
    ASSERT_TRUE(root) << feed.content;
    // The album need not be the first child of the root, so its siblings are walked until the name
    // matches or none is left.
    const net::XmlElement* album = root->FirstElement();
    while (album != nullptr && album->Name().LocalPart() != "album") {
      album = album->NextElement();
    }
    ASSERT_NE(album, nullptr) << feed.content;
    std::vector<std::string> pictures;
    for (const net::XmlElement* e = album->FirstElement(); e != nullptr; e = e->NextElement()) {
      // The match is on the start of the name, so elements called photo with something after it
      // count too; other children of the album are passed over.
      if (!e->Name().LocalPart().starts_with("photo")) {
        continue;
      }
      // Stays empty when the element has no image child. The empty string is still recorded, so
      // such an element fails the comparison below.
      std::string picture;
      for (const net::XmlElement* field = e->FirstElement(); field; field = field->NextElement()) {
        if (field->Name().LocalPart() == "image") {
          picture = field->BodyText();
        }
      }
      pictures.push_back(picture);
    }
    // Stops the test on a wrong count, which also keeps the index in the loop below within range.
    ASSERT_EQ(pictures.size(), static_cast<size_t>(count)) << feed.content;
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(pictures[i], "https://p/" + std::to_string(i) + "_s.jpg");
    }
  }
}

TEST_F(StoryTemplates, SharedLinksShortenTheMessageAndDecodeThumbnails) {
  const FBStreamPost post = Post(R"({"post_id":"1_2","type":80,"message":"1234567",
      "attachment":{"name":"N","href":"http://l/","description":"d","media":[{"type":"link",
      "src":"http://thumb/?w=1&url=https%3A%2F%2Fimg%2Fa+b.png"}]}})");
  ctemplate::TemplateDictionary dict("t");
  ASSERT_TRUE(MakeStoryTemplate(post)->Fill(Ann(), post, dict));
  // The message is cut to five characters plus dots. The thumbnail is the url parameter of the src
  // address, decoded: %3A and %2F become a colon and slashes, and the plus sign becomes a space.
  EXPECT_EQ(Expand("{{comment}}|{{thumb_fullurl}}|{{src_userid}}", dict),
            "12345...|https://img/a b.png|-1001");
}

// Every shipped story kind: the expanded content parses, and the feed record reads back the
// actor's name and the story's object.
TEST_F(StoryTemplates, EveryShippedKindExpandsIntoReadableContent) {
  // The content is in the feed namespace of the configured service, whatever it is.
  jwtalk::XmppServiceSettings configured;
  // The current settings are copied before they are changed, so that they can be put back
  // afterwards.
  configured.namespace_prefix = jwtalk::ServiceNamespacePrefix();
  configured.group_chat_domain = jwtalk::GroupChatDomain();
  jwtalk::XmppServiceSettings settings = configured;
  settings.namespace_prefix = "http://feed.test";
  jwtalk::SetXmppServiceSettings(settings);
  // The settings are shared by the whole process. A destructor puts them back even when a failed
  // ASSERT leaves the test early, so later tests don't run under the test namespace.
  struct Restore {
    jwtalk::XmppServiceSettings settings;
    ~Restore() { jwtalk::SetXmppServiceSettings(settings); }
  } restore{configured};
  // Four photos, so that type 46 arrives at 703 rather than 702. Only the first has an album id
  // and a size; the others show that a photo without them still expands.
  const std::string media =
      R"("media":[{"type":"photo","src":"http://p/a_s.jpg","href":"http://p/1",
          "photo":{"aid":"a1","pid":"p1","width":50,"height":40}},
          {"type":"photo","src":"http://p/b_s.jpg","href":"http://p/2","photo":{"pid":"p2"}},
          {"type":"photo","src":"http://p/c_s.jpg","href":"http://p/3","photo":{"pid":"p3"}},
          {"type":"photo","src":"http://p/d_s.jpg","href":"http://p/4","photo":{"pid":"p4"}}])";
  const std::string tags = R"("description_tags":[[{"id":1001,"name":"Ann"},{"id":7,"name":"Bo"}]])";
  struct Case {
    int type;
    std::string description;
    int expected_stype;
  };
  // The rows of type 0 differ only in their description, so there the text picks the kind. Type 8
  // needs its befriending text as well.
  const Case cases[] = {
      {46, "", 703},           {247, "", 701},          {65, "", 704},
      {66, "", 601},           {80, "", 103},           {128, "", 110},
      {0, "Ann likes x", 201}, {0, "Ann played x", 202}, {0, "Ann updated x", 203},
      {0, "Ann changed x", 204}, {8, "Ann is now friends with Bo", 205},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected_stype);
    // Type 80 reaches 103 through a photo object, so only that row carries the object type.
    const std::string object_type = c.expected_stype == 103 ? R"("fb_object_type":"photo",)" : "";
    // The message holds tags, square brackets and a ready-made entity, so content written without
    // escaping would not parse or would read back differently.
    const FBStreamPost post = Post(R"({"post_id":"12_34","type":)" + std::to_string(c.type) +
                                   R"(,"message":"m <b>[x]</b> &amp;","description":")" +
                                   c.description + R"(",)" + tags + R"(,"attachment":{)" +
                                   object_type + R"("name":"Trip","href":"http://l/",)" + media +
                                   "}}");
    jwtalk::Feed feed;
    ASSERT_TRUE(StreamPostToFeed(Ann(), post, feed));
    EXPECT_EQ(feed.stype, c.expected_stype);
    const auto root = net::XmlElement::ForStr(feed.content);
    ASSERT_TRUE(root) << feed.content;
    // The namespace is the configured prefix followed by /xfeed, taken from the settings in force
    // when the feed is made.
    EXPECT_EQ(root->Name().Namespace(), "http://feed.test/xfeed");
    feed.ParseFields(*root);
    EXPECT_EQ(feed.fromname, "Ann");
    EXPECT_TRUE(feed.IsStory());
  }
}

}  // namespace
}  // namespace kerv
