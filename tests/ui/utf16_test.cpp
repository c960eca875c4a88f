/*
 * Checks the conversions between UTF-8 and UTF-16, the replacement of malformed input by U+FFFD,
 * and lengths and cuts counted in UTF-16 units.
 */
#include "ui/utf16.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf16, ConvertsBothWaysKeepingEmbeddedNuls) {
  // The explicit length of 10 (1 + 1 + 3 + 4 + 1 bytes) keeps the embedded NUL from ending the
  // string.
  const std::string utf8("a\0\xE4\xBD\xA0\xF0\x9F\x98\x80z", 10);
  std::u16string wide;
  EXPECT_TRUE(ui::Utf8ToWide(utf8.data(), static_cast<int>(utf8.size()), wide));
  EXPECT_EQ(wide, (std::u16string{u'a', u'\0', 0x4F60, 0xD83D, 0xDE00, u'z'}));
  EXPECT_EQ(ui::WideToUtf8(wide), utf8);
  std::u16string untouched = u"old";
  EXPECT_TRUE(ui::Utf8ToWide("x", 0, untouched));
  EXPECT_TRUE(untouched.empty());
  EXPECT_EQ(ui::WideToUtf8(u""), "");
}

TEST(Utf16, ReplacesMalformedInputInsteadOfFailing) {
  struct Case {
    std::string utf8;
    std::u16string wide;
  };
  // A broken sequence can give several replacements: the cut-off E4 BD becomes two, one for each
  // byte, not one for the whole.
  const Case cases[] = {
      {"\xFF", u"\uFFFD"},
      {"a\xC3", u"a\uFFFD"},                    // truncated
      {"\xC0\x80", u"\uFFFD\uFFFD"},            // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
      {"\xE4\xBD", u"\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(ui::Utf8ToWide(c.utf8), c.wide);
  }
  EXPECT_EQ(ui::WideToUtf8(std::u16string{0xD800, u'x'}), "\xEF\xBF\xBDx");  // lone surrogate
}

TEST(Utf16, CountsAndCutsInUtf16Units) {
  // Two letters, one unit for the three-byte character and a surrogate pair for the four-byte one:
  // 2 + 1 + 2 = 5.
  EXPECT_EQ(ui::Utf16Length("ab\xE4\xBD\xA0\xF0\x9F\x98\x80"), 5u);
  const std::u16string text = ui::Utf8ToWide(
      "ab\xF0\x9F\x98\x80"
      "c");
  EXPECT_EQ(ui::Utf16Left(text, 3), u"ab");  // never half a pair
  EXPECT_EQ(ui::Utf16Left(text, 4), ui::Utf8ToWide("ab\xF0\x9F\x98\x80"));
  EXPECT_EQ(ui::Utf16Left(text, 99), text);
  EXPECT_EQ(ui::Utf16Left(text, 0), u"");
}

}  // namespace
