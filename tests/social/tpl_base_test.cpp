/*
 * Checks how a FeedReply turns its XML content into text through a ctemplate template, either as
 * HTML with RenderWithData or as framed rich text with RenderQtf. The helpers around this are
 * tested on their own: escaping of stray markup, removal of markup from titles, and the 7-bit
 * encoding. WithContent() supplies the record for the rendering tests. The frame of the rich text
 * comes from the shared AppConfig, so a test that sets it has to remove it again.
 */
#include "social/tpl_base.h"

#include "config/config_impl.h"
#include "social/encode_7bit.h"
#include "social/feed.h"
#include "social/feed_xml.h"
#include "registered_escapers.h"
#include <gtest/gtest.h>

namespace jwtalk {
namespace {

// Binds the xfe prefix that the inner elements use. The inner text goes in as it is, so it must be
// escaped already.
FeedReply WithContent(const std::string& inner) {
  FeedReply record;
  record.content = "<xfe:f xmlns:xfe=\"" + FeedNamespace() + "\">" + inner + "</xfe:f>";
  return record;
}

TEST(TplBase, SetTemplateKeepsOnlyWhatTheEngineAccepts) {
  FeedReply record;
  record.SetTemplate("{{#a}}x{{/a}}");
  EXPECT_EQ(record.template_, "{{#a}}x{{/a}}");
  // The section is never closed. A refused text clears the template set before it instead of
  // leaving that one in force.
  record.SetTemplate("{{#a}}x");
  EXPECT_EQ(record.template_, "");
  record.SetHtmlTemplate("<b>{{x}}</b>");
  EXPECT_EQ(record.htmltpl, "<b>{{x}}</b>");
}

TEST(TplBase, HtmlFormNamesLeavesByTheirPathAndShowsSections) {
  FeedReply record = WithContent(
      "<xfe:status><xfe:title>a</xfe:title><xfe:re><xfe:id>5</xfe:id></xfe:re></xfe:status>"
      "<xfe:share_comment></xfe:share_comment>");
  std::string out = "old";
  ASSERT_TRUE(record.RenderWithData(
      "{{status_title}}|{{status_re_id}}|{{#status}}S{{/status}}{{#re}}R{{/re}}"
      "{{#status_re}}Q{{/status_re}}{{#share_comment}}C{{/share_comment}}",
      out, "CONTENT"));
  // A leaf is named by its path below the root, so id inside re inside status is status_re_id. A
  // section opens under the element's own name and under its path, hence both R and Q. The empty
  // share_comment opens nothing.
  EXPECT_EQ(out, "a|5|SRQ");

  FeedReply commented = WithContent("<xfe:share_comment>hi</xfe:share_comment>");
  // This section needs two things: text in the element and "CONTENT" as the last argument. With
  // only the first it stays closed.
  ASSERT_TRUE(commented.RenderWithData("{{#share_comment}}C{{/share_comment}}", out, ""));
  EXPECT_EQ(out, "");
  ASSERT_TRUE(commented.RenderWithData("{{#share_comment}}C{{/share_comment}}", out, "CONTENT"));
  EXPECT_EQ(out, "C");
}

TEST(TplBase, HtmlFormEscapesStrayMarkupAndFailsOnBadInput) {
  FeedReply record = WithContent("<xfe:x>1</xfe:x>");
  std::string out;
  ASSERT_TRUE(record.RenderWithData("a < b <b>w</b> & c&nbsp;", out, ""));
  EXPECT_EQ(out, "a &lt; b <b>w</b> &amp; c&nbsp;");

  // The two failures treat the output differently: content that doesn't parse leaves it untouched,
  // while a template that doesn't parse empties it.
  out = "kept";
  FeedReply broken;
  broken.content = "<xfe:f";
  EXPECT_FALSE(broken.RenderWithData("x", out, ""));
  EXPECT_EQ(out, "kept");
  EXPECT_FALSE(record.RenderWithData("{{#open}}", out, ""));
  EXPECT_EQ(out, "");
}

// A less-than sign is kept when a greater-than sign follows before the next less-than sign, with
// at least one character between. In "a<b<c>d" the first sign meets another one first and is
// escaped. "1 < 2 > 0" passes as a tag.
TEST(TplBase, StrayLessThanSignsAreEscapedWhereNoTagFollows) {
  const std::pair<const char*, const char*> cases[] = {
      {"a<b>c", "a<b>c"},         {"a<>b", "a&lt;>b"},     {"a<b", "a&lt;b"},
      {"a<b<c>d", "a&lt;b<c>d"}, {"<", "&lt;"},           {"x>y<", "x>y&lt;"},
      {"<<a>", "&lt;<a>"},        {"1 < 2 > 0", "1 < 2 > 0"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(EscapeStrayLt(in), out) << in;
  }
}

// The semicolon may be at most the seventh character after the ampersand: six digits and a
// semicolon pass, seven digits don't. In "a & b &c; &" the first ampersand is kept too, because
// the semicolon of the second is the sixth character after it.
TEST(TplBase, StrayAmpersandsAreEscapedWhereNoEntityEndsWithinSevenCharacters) {
  const std::pair<const char*, const char*> cases[] = {
      {"a&b", "a&amp;b"},       {"&", "&amp;"},         {"&lt;", "&lt;"},
      {"x&&y;", "x&&y;"},       {"&123456;", "&123456;"}, {"&1234567;", "&amp;1234567;"},
      {"a & b &c; &", "a & b &c; &amp;"}, {"", ""},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(EscapeStrayAmp(in), out) << in;
  }
}

// Parsed templates are kept and reused; more templates than are kept at once still each
// expand their own text, and a kept one again after the set was emptied.
TEST(TplBase, ManyTemplatesInTurnEachExpandTheirOwnText) {
  FeedReply record = WithContent("<xfe:n>x</xfe:n>");
  std::string out;
  for (int round = 0; round < 2; ++round) {
    for (int n = 0; n < 300; ++n) {
      ASSERT_TRUE(record.RenderWithData("{{n}}" + std::to_string(n), out, ""));
      ASSERT_EQ(out, "x" + std::to_string(n));
    }
  }
  EXPECT_FALSE(record.RenderWithData("{{#n}}", out, "")) << "a refused text stays refused";
  EXPECT_FALSE(record.RenderWithData("{{#n}}", out, ""));
}

TEST(TplBase, RichTextFormMakesOneRecordPerRepeatedChild) {
  EnsureEscapers();
  FeedReply record = WithContent(
      "<xfe:photo><xfe:url>a</xfe:url><xfe:url>b</xfe:url></xfe:photo><xfe:name>N</xfe:name>");
  record.SetTemplate(
      "{{#photo}}[{{i0}}{{i}}{{url}}]\n{{/photo}}{{photo_url}}{{#photo_url}}!{{/photo_url}}"
      "{{#VER_1}}v{{/VER_1}}{{#VER_LT_2}}<{{/VER_LT_2}}{{#VER_GT_2}}>{{/VER_GT_2}}"
      "{{TL}}{{_}}{{TR}}{{#CONTENT}}c{{/CONTENT}}   ");
  std::string out;
  ASSERT_TRUE(record.RenderQtf(out, "", /*show_content=*/true));
  // The two url children give two records, with i0 counting from 0 and i from 1: 01a, then 12b.
  // Outside the section photo_url holds the last value, b. The line breaks after the records and
  // the spaces at the end of the template are gone.
  EXPECT_EQ(out, "[@(51,51,51)px6;+78 [01a][12b]b!v<{{x}}c]");
}

TEST(TplBase, RichTextFormUsesTheConfiguredFrame) {
  FeedReply record = WithContent("<xfe:n>x</xfe:n>");
  record.SetTemplate("{{n}} ");
  jwbase::AppConfig().SetValue("feed.qtf-prefix", "<");
  std::string out;
  ASSERT_TRUE(record.RenderQtf(out, "", false));
  EXPECT_EQ(out, "[@(51,51,51)px6;+78 x]");  // only one key set: the defaults
  jwbase::AppConfig().SetValue("feed.qtf-suffix", ">");
  out.clear();
  ASSERT_TRUE(record.RenderQtf(out, "", false));
  // With both keys set the configured frame is used and the space at the end of the template
  // stays, unlike in the default frame above.
  EXPECT_EQ(out, "<x >");
  jwbase::AppConfig().RemoveBranch("feed.qtf-prefix");
  jwbase::AppConfig().RemoveBranch("feed.qtf-suffix");
}

TEST(TplBase, StripTitleMarkupDropsSpansFromBlogTitles) {
  FeedReply record;
  record.content =
      "<xfe:type>601</xfe:type>&lt;span x&gt;<xfe:title>a&lt;span class=1&gt;b&lt;/span&gt;"
      "c&lt;wbr /&gt;d</xfe:title>";
  // Only the title is touched: the span before it remains, and the span and wbr tags inside it go,
  // leaving abcd. The second call finds nothing to remove and returns false.
  ASSERT_TRUE(record.StripTitleMarkup());
  EXPECT_EQ(record.content,
            "<xfe:type>601</xfe:type>&lt;span x&gt;<xfe:title>abcd</xfe:title>");
  EXPECT_FALSE(record.StripTitleMarkup());
}

// Each group of up to seven bytes gets one header byte, so 7 bytes become 8 and 8 bytes become 10.
// Every output byte has its top bit set; the header keeps the original top bits, the lowest bit
// standing for the group's first byte.
TEST(Encode7Bit, GroupsOfSevenWithTheHighBitsInTheHeader) {
  EXPECT_EQ(Encode7Bit(""), "");
  EXPECT_EQ(Encode7Bit(std::string(7, 'a')).size(), 8u);
  EXPECT_EQ(Encode7Bit(std::string(8, 'a')).size(), 10u);
  // The length is passed because the text starts with a zero byte, which would otherwise end it at
  // once.
  EXPECT_EQ(Encode7Bit(std::string("\x00\x01\x02\x03\x04\x05\x06", 7)),
            "\x80\x80\x81\x82\x83\x84\x85\x86");
  // The byte C1 comes first in the second group and has its top bit set, so that header is 81
  // instead of 80. The "b" is a separate literal because it would otherwise be read as another hex
  // digit.
  EXPECT_EQ(Encode7Bit(std::string(7, 'a') + "\xC1" + "b"), "\x80" + std::string(7, '\xE1') +
                                                                 "\x81\xC1\xE2");
}

}  // namespace
}  // namespace jwtalk
