#include "base/html_entities.h"

#include <gtest/gtest.h>

namespace {

std::string Html(const std::string& text) { return jwbase::DecodeHtmlEntitiesInString(text); }

TEST(DecodeHtmlEntities, ReplacesCompleteKnownReferencesAndCopiesEverythingElse) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"a&amp;b", "a&b"},
      {"&amp", "&amp"},    // no semicolon
      {"&AMP;", "&AMP;"},  // names are case-sensitive
      {"&foo;", "&foo;"},
      {"&#65;&#x41;", "AA"},
      {"&#X41;", "&#X41;"},  // upper-case X is not hexadecimal
      {"&#0;", "&#0;"},
      {"&#;", "&#;"},
      {"&#123456789;", ""},                // nine digits are in reach; too large to write: nothing
      {"&#1234567890;", "&#1234567890;"},  // the ten-digit ";" is out of reach
      {"&#12345678901;", "&#12345678901;"},  // 11 digits: no ";" within reach
      {"&#x1F600;", "\xF0\x9F\x98\x80"},
      {"&#x200000;", ""},  // beyond what UTF-8 here writes: nothing
      {"&#x7FF;&#x800;&#xFFFF;", "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
      {"&#12a;", "&#12a;"},
      {"&nbsp;", " "},
      {"&copy;", "\xC2\xA9"},
      {"&lang;", "&lang;"},  // left out of the table
      {"&Epsilon;&epsilon;", "\xCE\x95\xCE\xB5"},
      {"&euro;&apos;&quot;", "\xE2\x82\xAC'\""},
      {"&&lt;", "&<"},
      {"&;", "&;"},
      {"x&", "x&"},
      {"&#", "&#"},
      {"&#x", "&#x"},
      {"&abcdefgh;", "&abcdefgh;"},  // longer than any name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Html(c.in), c.out);
  }
}

TEST(DecodeHtmlEntities, StopsAtTheGivenLengthNotAtTheTerminator) {
  const char text[] = "&lt;&gt;";
  EXPECT_EQ(jwbase::DecodeHtmlEntities(text, 4), "<");
  EXPECT_EQ(jwbase::DecodeHtmlEntities(text, 3), "&lt");
}

TEST(DecodeXmlEntities, KnowsOnlyTheFiveXmlNamesButAllNumbers) {
  const std::string text = "&copy;&lt;&#169;";
  EXPECT_EQ(jwbase::DecodeXmlEntities(text.data(), text.size()), "&copy;<\xC2\xA9");
}

TEST(HtmlEntityTable, HoldsTheStandardRowsGroupedByNameLength) {
  const auto& table = jwbase::HtmlEntityTable();
  EXPECT_EQ(table.row_count(), 247u);
  EXPECT_EQ(table.longest_name(), 7u);
  EXPECT_EQ(jwbase::XmlEntityTable().longest_name(), 4u);
  ASSERT_NE(table.Find("alefsym", 7), nullptr);
  EXPECT_EQ(*table.Find("alefsym", 7), "\xE2\x84\xB5");
  EXPECT_EQ(table.Find("zwnj", 4), nullptr);
}

}  // namespace
