/*
 * Expands small templates through the feed's ctemplate modifiers and compares the text that comes
 * out. Expand is the path for each check: it obtains the escapers, parses the template text, sets
 * the variable v and returns the expansion. The time test switches the process to UTC halfway, so
 * its last two checks depend on that order.
 */
#include "feed/template_modifiers.h"
#include "feed_escapers.h"
#include "social/encode_7bit.h"

#include <ctemplate/template.h>
#include <ctemplate/template_dictionary.h>
#include <gtest/gtest.h>

#include <ctime>
#include <memory>

namespace jwtalk {
namespace {

const TextEscapers& Escapers() { return TestEscapers(); }

std::string Expand(const std::string& text, const std::string& value) {
  // This comes before parsing because ctemplate looks modifier names up while it parses a
  // template.
  Escapers();
  const std::unique_ptr<ctemplate::Template> tpl(
      ctemplate::Template::StringToTemplate(text, ctemplate::DO_NOT_STRIP));
  EXPECT_TRUE(tpl) << text;
  ctemplate::TemplateDictionary dict("t");
  dict.SetValue("v", value);
  std::string out;
  if (tpl) {
    EXPECT_TRUE(tpl->Expand(&out, &dict));
  }
  return out;
}

TEST(TextEscapers, EveryRegisteredNameExpands) {
  EXPECT_EQ(Expand("{{v:x-q}}", "[1]"), "`[1`]");
  EXPECT_EQ(Expand("{{v:x-h}}", "a<br>b"), "a&b");
  EXPECT_EQ(Expand("{{v:x-h}}", "<p>x</p>"), "");
  EXPECT_EQ(Expand("{{v:x-u}}", "a&amp;b"), "a`&b");
  EXPECT_EQ(Expand("{{v:x-N=2}}", "7"), "14");
  EXPECT_EQ(Expand("{{v:x-n}}", "7"), "7");
  EXPECT_EQ(Expand("{{v:x-N=2}}", "seven"), "");
  EXPECT_EQ(Expand("{{v:x-lm=3}}", "5"), "15");
  EXPECT_EQ(Expand("{{v:x-hx}}", "&lt;a&gt; & \" '"), "&lt;a&gt; &amp; &quot; &#39;");
  EXPECT_EQ(Expand("{{v:x-hdu}}", "&lt;&amp;"), "<&");
  EXPECT_EQ(Expand("{{v:x-xe}}", "<&>"), "&lt;&amp;&gt;");
  EXPECT_EQ(Expand("{{v:x-r}}", "&amp;abc"), EncodeQtfObjectData("&abc"));
  EXPECT_EQ(Expand("{{v:x-R=12}}", "x"), Expand("{{v:x-hR=12}}", "x"));
  EXPECT_EQ(Expand("{{v:x-hr}}", "q"), EncodeQtfObjectData("q"));
  EXPECT_EQ(Expand("{{v:x-rs}}", "1234567").size(), 16u);  // 7 + 7 blanks: two full groups
  EXPECT_EQ(Expand("{{v:x-Rs=12345678}}", "").size(), 16u);
  EXPECT_EQ(Expand("{{v:x-hrs}}", "ab"), EncodeQtfObjectData("ab     "));
  // The argument is encoded in place of the value: "ab" is filled with five blanks to one group of
  // seven, and "zz" is not used.
  EXPECT_EQ(Expand("{{v:x-hRs=ab}}", "zz"), EncodeQtfObjectData("ab     "));
}

TEST(TimeEscape, ShowsTheDateOnlyAwayFromToday) {
  const int64_t now = std::time(nullptr);
  // Stamps are in milliseconds. Today's form is five characters, such as 00:00, and the dated form
  // eleven, such as 01-01 00:00, so the sizes tell them apart.
  const std::string short_form = Expand("{{v:x-time}}", std::to_string(now * 1000));
  ASSERT_EQ(short_form.size(), 5u) << short_form;
  EXPECT_EQ(short_form[2], ':');
  EXPECT_EQ(Expand("{{v:x-time}}", std::to_string((now - 3 * 86400) * 1000)).size(), 11u);
  EXPECT_EQ(Expand("{{v:x-time}}", "a<br>b"), "a&b");

  setenv("TZ", "UTC", 1);
  tzset();
  // Both stamps lie within a second of the epoch and must give the same minute; rounding -999 ms
  // down to a whole second would show 12-31 23:59.
  EXPECT_EQ(Expand("{{v:x-time}}", "999"), "01-01 00:00");
  EXPECT_EQ(Expand("{{v:x-time}}", "-999"), "01-01 00:00");
}

}  // namespace
}  // namespace jwtalk
