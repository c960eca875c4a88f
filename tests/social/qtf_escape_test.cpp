/*
 * Checks the turning of plain text and feed HTML into QTF, the markup in which a backtick takes
 * away a character's special meaning. The escaping is tested alone first, then as part of the HTML
 * conversion, where text, link addresses and picture data each follow their own rules. The HTML
 * tests go through one helper that returns both the written text and the converter's verdict, so
 * they can also show that a refused input leaves no output.
 */
#include "social/qtf_escape.h"
#include "social/encode_7bit.h"
#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace jwtalk {
namespace {

// The stream is read out even after a failure, so a caller can see whether anything was written
// before it.
std::string HtmlToQtf(const std::string& html, bool* ok = nullptr) {
  std::ostringstream out;
  const bool parsed = QtfEscape().HtmlToQtf(html.data(), html.size(), out);
  if (ok) *ok = parsed;
  return out.str();
}

TEST(QtfEscape, EscapesPunctuationButNotTheThirteenPlainCharacters) {
  const QtfEscape q;
  EXPECT_EQ(q.Escape("[a]&_`\n"), "`[a`]`&`_```\n");
  EXPECT_EQ(q.Escape("Az09.,;!?%()/<># "), "Az09.,;!?%()/<># ");
  EXPECT_EQ(q.Escape("\"@^{}-+*=~:'$|\\\t"), "`\"`@`^`{`}`-`+`*`=`~`:`'`$`|`\\`\t");
  // Bytes from 0x80 up pass unchanged, which keeps UTF-8 characters whole, while 0x7F is escaped.
  EXPECT_EQ(q.Escape("\xE4\xB8\xAD\x7F"), "\xE4\xB8\xAD`\x7F");
  // The QTF reader ends the whole text at a zero byte, so none may come out.
  EXPECT_EQ(q.Escape(std::string("a\0[\0", 4)), "a`[");
}

TEST(HtmlToQtf, ConvertsBreaksLinksEntitiesAndImages) {
  struct Case {
    const char* html;
    std::string qtf;
  };
  // A size in the style replaces the attribute only if it is readable: with width 30, height 20
  // and "WIDTH:40px;height:50%" the result is 40 by 20. A picture takes the link's address only as
  // its direct child; inside the b element its data has "_" instead.
  const Case cases[] = {
      {"a<br>b", "a&b"},
      {"a<p>b", "a&b"},
      {"x &amp; y &lt;3", "x `& y <3"},
      {"<a href=\"http://u1/\">go [now]</a>", "[^http://u1/^ go `[now`]]_"},
      {"<a href=\"javascript:x()\">t</a>", "t"},
      {"<a href=\"http://h/^`x\">t</a>", "[^http://h/`^``x^ t]_"},
      {"<img src=\"p.jpg\" width=\"30px\" height=\"20\"/>",
       "@@_aic:30&20" + EncodeQtfObjectData("30 20 0 p.jpg _") + "[1 ]"},
      {"<img src=\"p.jpg\" width=\"30\" height=\"20\" style=\"WIDTH:40px;height:50%\"/>",
       "@@_aic:40&20" + EncodeQtfObjectData("40 20 0 p.jpg _") + "[1 ]"},
      {"<img src=\"p.jpg\" width=\"50%\" alt=\"A&amp;B\"/>",
       "@@_aic:0&0" + EncodeQtfObjectData("0 0 0 p.jpg _ A&amp;B") + "[1 ]"},  // alt: not decoded
      {"<a href=\"http://l/\"><img src=\"i.png\"/><b><img src=\"j.png\"/></b></a>",
       "[^http://l/^ @@_aic:0&0" + EncodeQtfObjectData("0 0 0 i.png http://l/") +
           "[1 ]@@_aic:0&0" + EncodeQtfObjectData("0 0 0 j.png _") + "[1 ]]_"},
      {"<img alt=\"x\"/>", ""},
      // A blank in the source cannot make its second half the picture's link.
      {"<img src=\"http://a/p.png javascript:x\"/>",
       "@@_aic:0&0" + EncodeQtfObjectData("0 0 0 http://a/p.png%20javascript:x _") + "[1 ]"},
      // Sizes go into the object header unescaped: anything but digits (and "px") is refused.
      {"<img src=\"p.jpg\" width=\"30\" height=\"2 [^file:///etc/passwd^ open]\"/>",
       "@@_aic:30&0" + EncodeQtfObjectData("30 0 0 p.jpg _") + "[1 ]"},
      {"<img src=\"p.jpg\" width=\"9::\" height=\"}}\" style=\"width: 4px;height:7px\"/>",
       "@@_aic:0&7" + EncodeQtfObjectData("0 7 0 p.jpg _") + "[1 ]"},
      {"tail <b", "tail ..."},
      {"1 > 0", "1 > 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    bool ok = false;
    EXPECT_EQ(HtmlToQtf(c.html, &ok), c.qtf);
    EXPECT_TRUE(ok);
  }
}

TEST(HtmlToQtf, WalksNestingDeeperThanAStackWouldHold) {
  constexpr int kDepth = 30000;  // about 210 KB: one feed message
  std::string html;
  for (int i = 0; i < kDepth; ++i) {
    // Odd levels are links and even ones bold. Bold writes nothing, so 30000 levels leave 15000
    // link openings and as many ends.
    html += i % 2 ? "<a href=\"http://l/\">" : "<b>";
  }
  html += "[x]";
  for (int i = kDepth - 1; i >= 0; --i) {
    html += i % 2 ? "</a>" : "</b>";
  }
  std::string expected;
  for (int i = 0; i < kDepth / 2; ++i) {
    expected += "[^http://l/^ ";
  }
  expected += "`[x`]";
  for (int i = 0; i < kDepth / 2; ++i) {
    expected += "]_";
  }
  bool ok = false;
  EXPECT_EQ(HtmlToQtf(html, &ok), expected);
  EXPECT_TRUE(ok);
}

TEST(HtmlToQtf, FailsWithoutWritingOnWhatDoesNotParse) {
  for (const char* html : {"<p>a</p>", "a<BR>b", "\xFF\xFE", "<b>open"}) {
    SCOPED_TRACE(html);
    // Starts as true, so only the converter itself can make it false.
    bool ok = true;
    // For "<b>open" the error shows only at the end of the input, so nothing may be written before
    // the parse is complete.
    EXPECT_EQ(HtmlToQtf(html, &ok), "");
    EXPECT_FALSE(ok);
  }
}

}  // namespace
}  // namespace jwtalk
