/*
 * Pins the exact text and number formats of the browser protocol: command line options, packed
 * rectangles, error texts, cookie commands and copy data. Most tests walk a table of inputs and
 * expected answers, with SCOPED_TRACE telling which row failed. Rectangles, error texts and copy
 * data are also sent through writer and reader in turn, so a change to one side alone shows up
 * here.
 */
#include "platform/browser_protocol.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using platform::NavigateError;
using platform::ScreenRect;

TEST(BrowserCommandLine, TakesTheOwnerFromTheFirstMatchingTokenSplitAtBlanksOnly) {
  struct Case {
    const char* line;
    const char* hwnd;
  };
  // A missing option and one without a value both give an empty string, so a caller cannot tell
  // them apart. The value is all of the token behind the equals sign, which is why the tab and
  // /xid=7 stay in it.
  constexpr Case kCases[] = {
      {"/hwnd=42", "42"},
      {"/xid=7 /hwnd=42 /hwnd=43", "42"},  // not first; later ones ignored
      {"  /xid=7  /hwnd=42  ", "42"},      // two blanks make no empty token
      {"/xid=7\t/hwnd=42", ""},            // a tab is part of the token
      {"/hwnd=42\t/xid=7", "42\t/xid=7"},
      {"/HWND=42", ""},  // case-sensitive
      {"/hwnd=", ""},
      {"hwnd=42", ""},
      {"", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(platform::GetCommandLineValue(platform::SplitCommandLine(c.line), "hwnd"), c.hwnd);
  }
  EXPECT_EQ(platform::SplitCommandLine("  a  b "), (std::vector<std::string>{"a", "b"}));
}

TEST(BrowserCommandLine, ReadsLeadingDigitsOfAHandle) {
  struct Case {
    const char* value;
    uint64_t handle;
  };
  // Leading blanks and a plus sign are skipped, and reading stops at the first other character.
  // Zero is the answer for each unusable text: no digits, a negative number, or one beyond 64
  // bits, which must not wrap round or stick at the maximum.
  constexpr Case kCases[] = {{"123", 123}, {"123abc", 123}, {"  77", 77},
                             {"+5", 5},    {"abc", 0},      {"", 0},
                             {"-5", 0},    {"0", 0},        {"99999999999999999999999", 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(platform::ReadHandleValue(c.value), c.handle);
  }
  // Handles are written in decimal, the form ReadHandleValue reads: 0x400001 becomes 4194305.
  EXPECT_EQ(platform::BrowserHostArguments(12, 0x400001),
            (std::vector<std::string>{"/hwnd=12", "/xid=4194305"}));
}

TEST(BrowserMove, PacksSignedHalvesAndTheEmptyRectangle) {
  struct Case {
    ScreenRect rect;
    uint32_t wparam;
    uint32_t lparam;
  };
  // Each word holds two signed 16-bit values: left and top in wparam, right and bottom in lparam,
  // the first in the upper half. For example, -5 and -10 become 0xFFFB and 0xFFF6. Unpacking has
  // to extend the sign, or -5 would come back as 65531.
  constexpr Case kCases[] = {
      {{10, 20, 110, 220}, 0x000A0014u, 0x006E00DCu},
      {{-5, -10, 300, 200}, 0xFFFBFFF6u, 0x012C00C8u},
      {{-1920, 0, -1, 1080}, 0xF8800000u, 0xFFFF0438u},
      {{40, 50, 40, 50}, 0x00280032u, 0x00280032u},  // hidden: empty at the top-left
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.wparam);
    const platform::MoveWords words = platform::PackMove(c.rect);
    EXPECT_EQ(words.wparam, c.wparam);
    EXPECT_EQ(words.lparam, c.lparam);
    EXPECT_EQ(platform::UnpackMove(words.wparam, words.lparam), c.rect);
  }
}

TEST(BrowserNavigateError, BuildsAndReadsTheErrorText) {
  const NavigateError page{"http://h/page1", "_top", 404};
  // The three fields follow each other without a separator, so a reader can find them only by
  // their key names.
  EXPECT_EQ(platform::NavigateErrorText(page), "url=http://h/page1framename=_topstatuscode=404");
  EXPECT_EQ(platform::NavigateErrorText({"http://h/", "", -2}),
            "url=http://h/framename=statuscode=-2");

  struct Case {
    const char* text;
    std::optional<NavigateError> error;
  };
  // The first four characters are skipped unread; then framename= and, behind it, statuscode= must
  // be found, or there is no result. A bad number does not reject the text: the code becomes 0
  // unless the whole rest is a number that fits an int, so even a trailing blank gives 0.
  const Case kCases[] = {
      {"url=http://h/page1framename=_topstatuscode=404", page},
      {"url=http://h/framename=statuscode=-105", NavigateError{"http://h/", "", -105}},
      {"url=uframename=fstatuscode=abc", NavigateError{"u", "f", 0}},
      {"url=uframename=fstatuscode=", NavigateError{"u", "f", 0}},
      {"url=uframename=fstatuscode=12 ", NavigateError{"u", "f", 0}},
      {"url=uframename=fstatuscode=99999999999", NavigateError{"u", "f", 0}},  // overflows int
      {"XXXXuframename=fstatuscode=1", NavigateError{"u", "f", 1}},  // any four characters
      {"url=framename=statuscode=7", NavigateError{"", "", 7}},
      {"url=u statuscode=1", std::nullopt},            // no framename=
      {"url=uframename=f", std::nullopt},              // no statuscode=
      {"url=ustatuscode=1framename=f", std::nullopt},  // statuscode= only before it
      {"framename=fstatuscode=1", std::nullopt},       // key inside the first four
      {"", std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(platform::ParseNavigateErrorText(c.text), c.error);
  }
  // INT_MIN has no positive counterpart in an int, so a reader that took the digits first and
  // negated them afterwards would fail here.
  EXPECT_EQ(platform::ParseNavigateErrorText(platform::NavigateErrorText({"a", "b", INT_MIN})),
            (NavigateError{"a", "b", INT_MIN}));
}

TEST(BrowserCookieCommand, TakesTheXefererValueBehindItsName) {
  struct Case {
    const char* text;
    std::optional<std::string> value;
  };
  // The value runs to the end of the text, so "; path=/" belongs to it. A name with nothing behind
  // it gives an empty value, an absent name gives nullopt.
  const Case kCases[] = {
      {"a=1; Xeferer=abc", "abc"}, {"Xeferer=abc; path=/", "abc; path=/"},
      {"a=1", std::nullopt},       {"a=1; xeferer=abc", std::nullopt},  // case-sensitive
      {"a=1; Xeferer", ""},                                             // ends before the value
      {"a=1; Xeferer=", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(platform::XefererValue(c.text), c.value);
  }
}

TEST(BrowserCopyData, CarriesTheExtraNumberBeforeTheText) {
  const std::string data = platform::EncodeCopyData(0x85A, "http://h/x");
  // Four bytes for the number and ten for the text, with no terminating zero.
  ASSERT_EQ(data.size(), 14u);
  const auto record = platform::DecodeCopyData(data);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->extra, 0x85Au);
  EXPECT_EQ(record->text, "http://h/x");
  EXPECT_EQ(platform::DecodeCopyData(platform::EncodeCopyData(0, ""))->text, "");
  // Three bytes are too short to hold the number.
  EXPECT_FALSE(platform::DecodeCopyData("abc"));
}

}  // namespace
