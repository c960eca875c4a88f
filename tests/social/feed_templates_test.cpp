/*
 * Checks how feed template text becomes keyed entries and how an entry is then chosen for a feed
 * item. Tests that need a set build its text with Entry and parse it with FeedTemplates::FromText,
 * so their expected strings keep the line feed before the body and the carriage return after it.
 * The last test reads the template files from the data directory instead and also covers a path
 * that does not exist.
 */
#include "social/feed.h"
#include "social/feed_templates.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jwtalk {
namespace {

// The doubled line break leaves the empty line that closes an entry.
std::string Entry(const std::string& header, const std::string& text) {
  return header + "\r\n" + text + "\r\n\r\n";
}

TEST(FeedTemplates, TheLanguagePicksTheFile) {
  // The match is on exact case: "en-us" misses the "EN-US" row and gets template.txt, as "ZH-CN"
  // does, while no language at all gets the English file.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "templateen.txt"},        {"EN-US", "templateen.txt"}, {"ZH-TW", "templatetw.txt"},
      {"ZH-CN", "template.txt"},     {"en-us", "template.txt"},
  };
  for (const auto& [language, file] : cases) {
    EXPECT_EQ(TemplateFileName(language), file) << language;
  }
}

TEST(FeedTemplates, EntriesRunFromTheHeadersLineFeedToTheEmptyLinesCarriageReturn) {
  // Both 502 entries make the key 502_1.0, so "later" replaces "one" and the map ends with two
  // keys.
  const auto set = FeedTemplates::FromText(Entry("<t stype=\"001\">", "reply") +
                                           Entry("<t stype=\"502\" v=\"1.0\">", "one") +
                                           Entry("<t stype=\"502\" v=\"1.0\">", "later") +
                                           "<t stype=\"601\" v=\"1.0\">\r\nlost\r\n");
  EXPECT_EQ(set->replyHtmlTemplate(), "\nreply\r");
  const std::map<std::string, std::string> expected = {{"001", "\nreply\r"},
                                                       {"502_1.0", "\nlater\r"}};
  EXPECT_EQ(set->templates(), expected) << "the last entry has no empty line and is lost";
}

TEST(FeedTemplates, KeysAndVersions) {
  EXPECT_EQ(MakeTemplateKey("<t stype=\"502\" v=\"1.5\">"), "502_1.5");
  // A header without v is keyed as version 2.0, and 001 takes no version even when v is given.
  EXPECT_EQ(MakeTemplateKey("<t stype=\"502\">"), "502_2.0");
  EXPECT_EQ(MakeTemplateKey("<t stype=\"001\" v=\"3\">"), "001");
  EXPECT_EQ(MakeTemplateKey("<t kind=\"502\">"), "");
  EXPECT_EQ(TemplateKeyStype("502_1.5"), 502);
  EXPECT_DOUBLE_EQ(TemplateKeyVersion("502_1.5"), 1.5);
  EXPECT_DOUBLE_EQ(ParseTemplateVersion("<xfe:f v=\"1.5\">"), 1.5);
  EXPECT_DOUBLE_EQ(ParseTemplateVersion("<xfe:f\"v=\"1.5\">"), 0) << "no blank before v";
  EXPECT_DOUBLE_EQ(ParseTemplateVersion("<xfe:f>"), 0);
}

TEST(FeedTemplates, TheClosestVersionNotAboveIsChosenElseTheLowest) {
  const auto set = FeedTemplates::FromText(Entry("<t stype=\"502\" v=\"1.0\">", "v1") +
                                           Entry("<t stype=\"502\" v=\"2.0\">", "v2") +
                                           Entry("<t stype=\"502\" v=\"3.0\">", "v3"));
  // With 1.0, 2.0 and 3.0 stored, 2.5 goes down to 2.0, 0.5 lies below them all and gets 1.0, and
  // 9.0 gets 3.0.
  const std::vector<std::pair<float, std::string>> cases = {
      {2.5f, "\nv2\r"}, {0.5f, "\nv1\r"}, {9.0f, "\nv3\r"}, {2.0f, "\nv2\r"}};
  for (const auto& [version, text] : cases) {
    EXPECT_EQ(set->ChooseTemplate(502, version), text) << version;
  }
  EXPECT_EQ(set->ChooseTemplate(503, 1.0f), "");
}

TEST(FeedTemplates, CommentsGetTheReplyTemplateAndAnItemWithoutAKindsTemplateIsRefused) {
  const auto set = FeedTemplates::FromText(Entry("<t stype=\"001\">", "{{qcon}}") +
                                           Entry("<t stype=\"502\" v=\"1.0\">", "{{title}}"));
  Feed status;
  status.stype = 502;
  // The version asked for is read from the content: 1.2 lands in tplver and selects the 1.0
  // template.
  status.content = "<f v=\"1.2\"/>";
  std::vector<FeedReply> none;
  EXPECT_TRUE(set->ApplyTemplates(status, none));
  EXPECT_FLOAT_EQ(status.tplver, 1.2f);
  EXPECT_EQ(status.htmltpl, "\n{{title}}\r");

  Feed blog;
  blog.stype = 601;
  blog.htmltpl = "as it came";
  EXPECT_FALSE(set->ApplyTemplates(blog, none));
  EXPECT_EQ(blog.htmltpl, "as it came");

  std::vector<FeedReply> replies(2);
  // The same item is accepted once it comes with replies, and they get the 001 text.
  EXPECT_TRUE(set->ApplyTemplates(blog, replies));
  EXPECT_EQ(replies[1].htmltpl, "\n{{qcon}}\r");
}

TEST(FeedTemplates, TheShippedFilesHoldTheCommentRowAndEveryStoryKind) {
  for (const char* name : {"templateen.txt", "template.txt", "templatetw.txt"}) {
    const auto set = FeedTemplates::FromFile(testing_support::FixturePath("../../data") / name);
    EXPECT_NE(set->replyHtmlTemplate().find("<td width=\"40px\"><img width=\"30px\""),
              std::string::npos)
        << name;
    for (const int stype : {102, 103, 104, 107, 110, 201, 202, 203, 204, 205, 206, 502, 601,
                            701, 702, 703, 704}) {
      // A kind stored only in higher versions still answers 1.0, through the fallback to the
      // lowest.
      EXPECT_NE(set->ChooseTemplate(stype, 1.0f), "") << name << " " << stype;
    }
  }
  EXPECT_TRUE(FeedTemplates::FromFile("/nonexistent/templateen.txt")->templates().empty());
}

}  // namespace
}  // namespace jwtalk
