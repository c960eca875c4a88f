// The hover-card page: its address, how a reply reads, and how the card shows what it read.
#include "contacts/hover_card.h"
#include "contacts/info_card_panel.h"
#include "contacts_test_env.h"
#include "storage/buddy.h"
#include "ui/rich_text_view.h"

#include <gtest/gtest.h>

#include <sstream>

namespace contacts {
namespace {

TEST(HoverCardTest, AddressUsesHttpsAndTheNegatedNodes) {
  const struct {
    const char* site;
    const char* expected;
  } cases[] = {
      {"http://www.social.example/",
       "https://www.social.example/ajax/chat/hovercard/sidebar.php?ids[0]=1234&__user=42&__a=1"},
      {"https://127.0.0.1:8443/www",
       "https://127.0.0.1:8443/www/ajax/chat/hovercard/sidebar.php?ids[0]=1234&__user=42&__a=1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HoverCardUrl(c.site, "-1234@chat.zarn.im", "-42@chat.zarn.im/zarn"), c.expected);
  }
}

// A card without an owner, without a networks element or with a network lacking its url is
// refused. An empty networks element, a missing blog and missing albums are accepted and leave
// their fields empty.
TEST(HoverCardTest, RepliesParseAsTheirPartsAllow) {
  // The two albums use different element names, a and b, and the count of 2 needs both to be read.
  const std::string kAlbums =
      R"(<albums><a title="Trip" img="https://p/1.jpg" page="https://p/a1"/>)"
      R"(<b title="Home" img="https://p/2.jpg" page="https://p/a2"/></albums>)";
  const struct {
    const char* what;
    std::string xml;
    bool valid;
    std::string title, url, text;
    size_t networks, albums;
  } cases[] = {
      {"valid",
       R"(<card owner="1234"><networks><n name="Work" url="https://w"/></networks>)"
       R"(<blog title="Hello" href="https://n/1"><content>Body</content></blog>)" + kAlbums +
           "</card>",
       true, "Hello", "https://n/1", "Body", 1, 2},
      {"no owner", "<card><networks/></card>", false, "", "", "", 0, 0},
      {"no networks", R"(<card owner="1"/>)", false, "", "", "", 0, 0},
      {"empty networks and albums", R"(<card owner="1"><networks/>)" + kAlbums + "</card>", true,
       "", "", "", 0, 2},
      {"a network without url", R"(<card owner="1"><networks><n name="W"/></networks></card>)",
       false, "", "", "", 0, 0},
      {"an escaped entity is decoded once",
       R"(<card owner="1"><networks/><blog title="A &amp;amp; B" href="https://n/?a=1&amp;amp;b=2">)"
       R"(<content>x</content></blog></card>)",
       true, "A &amp; B", "https://n/?a=1&amp;b=2", "x", 0, 0},
      {"a title without address", R"(<card owner="1"><networks/><blog title="T"/></card>)", true,
       "T", "", "", 0, 0},
      {"not XML", "<card owner=", false, "", "", "", 0, 0},
  };
  for (const auto& c : cases) {
    InfoCardData record;
    std::istringstream in(c.xml);
    EXPECT_EQ(ParseInfoCardXml(record, in), c.valid) << c.what;
    if (!c.valid) continue;
    EXPECT_EQ(record.note_title, c.title) << c.what;
    EXPECT_EQ(record.note_url, c.url) << c.what;
    EXPECT_EQ(record.note_text, c.text) << c.what;
    EXPECT_EQ(record.network_urls.size(), c.networks) << c.what;
    EXPECT_EQ(record.album_images.size(), c.albums) << c.what;
  }
}

// The album has a title and an image but no page. The reply stays valid and the lists end with
// lengths 1, 1 and 0, so code that walks them with one index must check each size.
TEST(HoverCardTest, BrokenAlbumKeepsWhatWasRead) {
  InfoCardData record;
  std::istringstream in(R"(<card owner="1"><networks/><albums><a title="One" img="https://p/1"/>)"
                        R"(</albums></card>)");
  ASSERT_TRUE(ParseInfoCardXml(record, in));
  EXPECT_EQ(record.album_titles, std::vector<std::string>{"One"});
  EXPECT_EQ(record.album_images, std::vector<std::string>{"https://p/1"});
  EXPECT_TRUE(record.album_pages.empty());
}

TEST(HoverCardTest, NoteViewsQuoteTheTextAndEscapeTheAddress) {
  EXPECT_EQ(NoteTitleQtf("T", "https://n/1"), "[G1 [* [+75 [^https://n/1^ \x01T\x01]");
  // Byte \x01 encloses the quoted text, so input that contains it could end the quote early and
  // yields no markup. The literal is in two pieces because \x01b would be read as a single hex
  // escape.
  EXPECT_EQ(NoteTitleQtf("a\x01" "b", "https://n"), "");
  EXPECT_EQ(NoteTitleQtf("T", "https://n/\x01"), "");
  EXPECT_EQ(NoteTitleQtf("", "https://n"), "");
  EXPECT_EQ(NoteTextQtf("x\x01y"), "");
  EXPECT_EQ(NoteTextQtf("Body"), "[G1 [+75 \x01" "Body\x01");
  // An address that tries to end the link and add QTF of its own stays one target.
  TestClient client;
  QWidget owner;
  InfoCardPanel card(&owner, &client);
  std::vector<std::string> links;
  card.note_title().WhenLink = [&links](const std::string& target) { links.push_back(target); };
  InfoCardData data;
  data.note_title = "Note";
  data.note_url = "x^ [@6 y]";
  card.ApplyCard(data);
  // Any piece of the address that got out of the link would appear here next to the title.
  EXPECT_EQ(card.note_title().toPlainText(), "Note");
}

// Http and https pass; a script, a local file, a target without a scheme and an empty one do not.
TEST(HoverCardTest, OnlyWebLinksOpen) {
  const struct {
    const char* target;
    bool opens;
  } cases[] = {{"https://n/1", true},      {"http://n/1", true},  {"javascript:alert(1)", false},
               {"file:///etc/passwd", false}, {"x^ [@6 y]", false}, {"", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(IsWebLink(c.target), c.opens) << c.target;
  }
}

TEST(HoverCardTest, ReplyForACardThatShowsNobodyChangesNothing) {
  TestClient client;
  QWidget owner;
  InfoCardPanel card(&owner, &client);
  // No friend was ever shown on this card. The status is 200 and the same kind of XML parses as
  // valid above, so the absence of a friend is what keeps the title empty.
  card.OnCardReply(200, R"(<card owner="1"><networks/><blog title="T"/></card>)");
  EXPECT_TRUE(card.card_data().note_title.empty());
}

}  // namespace
}  // namespace contacts
