/*
 * Pins down three helpers for status texts through exact results: the length measure, the blank
 * put in after web addresses and the trimming at the front.
 */
#include "mainwnd/status_text.h"

#include <gtest/gtest.h>

namespace jwtalk {
namespace {

// An ASCII unit counts a half, other UTF-16 units count one, and the sum is rounded up: "abc" is
// 1.5 and gives 2. "see " adds 2 to the 12 of its address, which makes 14.
TEST(StatusText, MeasuresHalfCharactersWithAddressesAsTwelve) {
  const std::string long_address = "http://example.org/" + std::string(181, 'x');
  struct Case {
    std::string text;
    int length;
  };
  const Case cases[] = {
      {"", 0},
      {"a", 1},
      {"ab", 1},
      {"abc", 2},
      {"中", 1},
      {"中a", 2},
      {"😀", 2},  // two UTF-16 units
      {"😀a", 3},
      {"see http://example.org/a?b=c", 14},
      {long_address, 12},
      {"http://a", 4},            // a single letter after "://" is no address
      {"Http://example.org", 9},  // mixed-case schemes are not recognised
      {"FTP://host.example x", 13},
      {"   a", 1},
      {"a   ", 2},
      {"\t\n a", 1},
      {"\u3000a", 2},  // an ideographic space is not trimmed
      {"中 https://x.example/页面", 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MeasureStatusText(c.text), c.length);
  }
}

// A blank already there is not reused, so the address is followed by two, and a comma counts as
// part of the address.
TEST(StatusText, InsertsOneBlankAfterEveryAddress) {
  EXPECT_EQ(InsertSpaceAfterUrls("http://x.example/a,word then"), "http://x.example/a,word  then");
  EXPECT_EQ(InsertSpaceAfterUrls("go http://x.example/a now"), "go http://x.example/a  now");
  EXPECT_EQ(InsertSpaceAfterUrls("a http://x.example b https://y.example"),
            "a http://x.example  b https://y.example ");
  EXPECT_EQ(InsertSpaceAfterUrls("no address 中文"), "no address 中文");
}

TEST(StatusText, TrimsOnlyLeadingBlanksTabsAndLineBreaks) {
  EXPECT_EQ(TrimLeadingBlanks("\t\n x"), "x");
  EXPECT_EQ(TrimLeadingBlanks("\r\n中 "), "中 ");
  EXPECT_EQ(TrimLeadingBlanks(" \t "), "");
  EXPECT_EQ(TrimLeadingBlanks("\u3000x"), "\u3000x");
}

}  // namespace
}  // namespace jwtalk
