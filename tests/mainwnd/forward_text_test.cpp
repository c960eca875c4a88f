/*
 * Table tests for the two texts made when a status is forwarded: the prefilled plain text and the
 * HTML quote of the forwarded status. A row describes a story, MakeStatusFeed turns it into a
 * feed, and the result is compared as one whole string, so a stray blank or colon fails the row.
 * The prefill depends on the current language, which the whole process shares, so its test sets
 * the language before each call and puts English back at the end.
 */
#include "mainwnd/forward_text.h"

#include "appdata/translation_catalogue.h"
#include "base/service_settings.h"
#include "status_feeds.h"

#include <gtest/gtest.h>

namespace jwtalk {
namespace {

using testing_feeds::MakeStatusFeed;
using testing_feeds::StatusStory;

// A match may start inside the one before it: "aaa" holds "aa" at 0 and at 1, which makes 2. An
// empty part counts as 0, not as a match at each position.
TEST(ForwardText, CountsOverlappingOccurrences) {
  struct Case {
    std::string text, part;
    int count;
  };
  const Case cases[] = {
      {"aaa", "aa", 2}, {"abc", "", 0}, {"", "a", 0}, {"转自A转自B", "转自", 2}, {"abab", "ba", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.part);
    EXPECT_EQ(CountSubstring(c.text, c.part), c.count);
  }
}

TEST(ForwardText, PrefillNamesTheFriendAndKeepsTheFriendsWordsInFrontOfAForwardedChain) {
  struct Case {
    const char* what;
    int language;
    StatusStory story;
    std::string prefill;
  };
  // Third row traced: the root's raw text starts after "so true &amp; sad:Transfer fromBob:", the
  // last colon goes, the entity is decoded, and "Transfer fromAnn:" is put in front. In the fifth
  // row the line break inside "Bob\n Lee" must not hide the name "Bob Lee". In the sixth the cut
  // falls before the marker, so "me too " keeps its blank.
  const Case cases[] = {
      {"not a status", appdata::kLangEnUs, {.author = "Ann", .raw = "x", .stype = 601}, ""},
      {"own status",
       appdata::kLangEnUs,
       {.author = "Ann Lee", .raw = "hello"},
       "Transfer fromAnn Lee"},
      {"forward with the root's raw text: the friend's words up to the root, one colon dropped",
       appdata::kLangEnUs,
       {.author = "Ann",
        .raw = "so true &amp; sad:Transfer fromBob:original words",
        .root_id = 5,
        .root_author_id = 2,
        .root_author = "Bob",
        .root_raw = "original words"},
       "Transfer fromAnn:so true & sad:Transfer fromBob"},
      {"root raw text not in the friend's raw text",
       appdata::kLangEnUs,
       {.author = "Ann", .raw = "nothing here", .root_id = 5, .root_raw = "elsewhere"},
       "Transfer fromAnn"},
      {"no root raw text: up to the root author's name behind the counted markers",
       appdata::kLangEnUs,
       {.author = "Ann",
        .raw = "me too Transfer fromBob\n Lee: old words",
        .root_id = 5,
        .root_author = "Bob Lee",
        .web_title = "Transfer fromBob Lee"},
       "Transfer fromAnn:me too Transfer fromBob Lee"},
      {"no root raw text and the root author's name missing: up to the last marker",
       appdata::kLangEnUs,
       {.author = "Ann",
        .raw = "me too Transfer fromCarl: old words",
        .root_id = 5,
        .root_author = "Bob",
        .web_title = "Transfer fromCarl"},
       "Transfer fromAnn:me too "},
      {"Chinese marker and names, counted in characters",
       appdata::kLangZhCnUtf8,
       {.author = "李静",
        .raw = "好的转自张伟:原文",
        .root_id = 5,
        .root_author = "张伟",
        .web_title = "转自张伟"},
       "转自李静:好的转自张伟"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The language picks the marker searched for and written, "Transfer from" or "转自", so it must
    // be set before the call.
    appdata::SetCurrentLanguage(c.language);
    EXPECT_EQ(MakeForwardText(MakeStatusFeed(c.story)), c.prefill);
  }
  appdata::SetCurrentLanguage(appdata::kLangEnUs);
}

TEST(ForwardText, TheQuoteShowsTheRootOfAChainWithTheNameEscapedAndTheMarkupKept) {
  const std::string profile = jwbase::GetServiceSettings().web_root + "profile.php?id=";
  struct Case {
    const char* what;
    StatusStory story;
    // The id expected in the quote: the root author's for a forward, and positive even where the
    // feed holds -1001.
    int64_t author_id;
    std::string html_middle;  // from the link to the end of the text
  };
  const Case cases[] = {
      {"own status",
       {.author_id = 1001, .author = "<b>&", .title = "say &lt;i&gt;hi&lt;/i&gt; &amp;amp; bye"},
       1001,
       "1001\"><strong>&lt;b&gt;&amp;</strong></a>:say <i&gt;hi</i&gt; &amp; bye"},
      {"forward: the root author and the root's text",
       {.author_id = 1001,
        .author = "Ann",
        .title = "mine",
        .root_id = 5,
        .root_author_id = 1002,
        .root_author = "Bob \"B\"",
        .root_title = "the root"},
       1002,
       "1002\"><strong>Bob &quot;B&quot;</strong></a>:the root"},
      {"a story of the web stream, its author held negated: the page names the service's id",
       {.author_id = -1001, .author = "Ann", .title = "mine"},
       1001,
       "1001\"><strong>Ann</strong></a>:mine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QuotedStatus quote = QuoteOfStatus(MakeStatusFeed(c.story));
    EXPECT_EQ(quote.author_id, c.author_id);
    // The fixed part stops inside the link's address, so html_middle begins with the id and the
    // quote mark that closes it.
    EXPECT_EQ(MakeForwardQuoteHtml(quote),
              "<table><tr><td top-margin=\"10px\" right-margin=\"0px\" line-height=\"7px\">"
              "<font height=\"12px\"><a href=\"" +
                  profile + c.html_middle + "</font></td></tr></table>");
  }
}

}  // namespace
}  // namespace jwtalk
