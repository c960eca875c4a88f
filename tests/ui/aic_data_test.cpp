// The data of embedded pictures: what the writer makes of outside addresses, and what the
// reader hands on.
#include "ui/aic_data.h"

#include <gtest/gtest.h>

namespace {

TEST(AicData, TheWriterKeepsSourceAndLinkOneTokenEach) {
  // The space, the tab and the DEL byte would break the space-separated form, so they are
  // percent-escaped. The tab matters most: unescaped, the text after it could be read as the link.
  // The tip comes last and may keep its spaces.
  ui::AicData data{200, 0, -2, "http://a/p q.png\tjavascript:x", "http://b/\x7F", "two words"};
  const std::string text = ui::WriteAicData(data);
  EXPECT_EQ(text, "200 0 -2 http://a/p%20q.png%09javascript:x http://b/%7F two words");
  const std::optional<ui::AicData> back = ui::ReadAicData(text);
  ASSERT_TRUE(back);
  // Reading does not undo the escapes.
  EXPECT_EQ(back->source, "http://a/p%20q.png%09javascript:x");
  EXPECT_EQ(back->link, "http://b/%7F");
  EXPECT_EQ(back->tip, "two words");
  EXPECT_EQ(back->mode, -2);

  // Placeholders hold the places of empty fields, "-" for the source and "_" for the link; an
  // empty tip adds nothing.
  EXPECT_EQ(ui::WriteAicData({30, 30, 0, "", "", ""}), "30 30 0 - _");
  EXPECT_EQ(ui::ReadAicData("30 30 0 - _")->source, "");
}

TEST(AicData, TheReaderKeepsOnlyWebLinks) {
  struct Case {
    const char* text;
    const char* link;
  };
  // The scheme is matched in either case and the link kept as written. A link with another scheme
  // is dropped, but the picture stays.
  constexpr Case kCases[] = {
      {"1 2 0 http://a/p.png http://b/", "http://b/"},
      {"1 2 0 http://a/p.png HTTPS://b/", "HTTPS://b/"},
      {"1 2 0 http://a/p.png _", ""},
      {"1 2 0 http://a/p.png javascript:alert(1)", ""},
      {"1 2 0 http://a/p.png file:///etc/passwd tip", ""},
      {"1 2 0 http://a/p.png jw://talkto/5", ""},
      {"1 2 0 http://a/p.png", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const std::optional<ui::AicData> data = ui::ReadAicData(c.text);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->link, c.link);
    EXPECT_EQ(data->source, "http://a/p.png");
  }
}

TEST(AicData, TextWithoutThreeNumbersAndASourceIsNoPicture) {
  // A number has to fill its whole token: "0x1" must not pass as 0 with the rest ignored.
  for (const char* text : {"", "1 2", "1 2 0", "a 2 0 p.png", "1 2 x p.png", "1 2 0x1 p.png"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ui::ReadAicData(text));
  }
}

}  // namespace
