/*
 * Checks the QTF encoder by its exact output and by round trips: text is encoded, parsed into a
 * document and read back, and has to come out the same apart from the control characters that the
 * format does not carry.
 */
#include "qt_test_app.h"
#include "ui/qtf.h"

#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// The document's text with paragraphs joined by line feeds.
std::string TextOf(const QTextDocument& doc) {
  QStringList paragraphs;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    paragraphs << block.text();
  }
  return paragraphs.join(QLatin1Char('\n')).toStdString();
}

std::string RoundTrip(const std::string& text) {
  ui_test::EnsureApp();
  QTextDocument doc;
  const ui::QtfReadResult result = ui::ParseQtf(ui::QtfEncode(text), doc, ui::kZoomOneToOne);
  // Not an ASSERT, which cannot be used in a function that returns a value; the text is compared
  // even after a failed parse.
  EXPECT_TRUE(result.ok) << result.error;
  return TextOf(doc);
}

std::string Utf8(char32_t code) { return QString::fromUcs4(&code, 1).toStdString(); }

TEST(QtfEncode, WritesTheFormatsEscapes) {
  EXPECT_EQ(ui::QtfEncode("x.y, (z)! 100% <a> #1 / ;?"), "x.y, (z)! 100% <a> #1 / ;?");
  // A backquote goes before each special character, itself included. The underscore needs one
  // because a bare one means U+00A0, as the check further down shows.
  EXPECT_EQ(ui::QtfEncode("C++ [a] & b_c `d` \\"), "C`+`+ `[a`] `& b`_c ``d`` `\\");
  // A single colon stays as it is; a pair gets one backquote in front.
  EXPECT_EQ(ui::QtfEncode("a:b::c"), "a:b`::c");
  // A line feed becomes "&", a tab "-|", and the carriage return is dropped.
  EXPECT_EQ(ui::QtfEncode("one\ntwo\tthree\r"), "one&two-|three");
  EXPECT_EQ(ui::QtfEncode("\xC2\xA0\xE4\xBD\xA0"), "_\xE4\xBD\xA0");
  EXPECT_EQ(ui::QtfEncode("bad\xFF"), "bad\xEF\xBF\xBD");
}

TEST(QtfEncode, ParsesBackToTheSameText) {
  std::string every_character;  // U+0001 to U+00FF
  for (char32_t code = 1; code < 256; ++code) {
    every_character += Utf8(code);
  }
  std::string expected;  // control characters other than line feed and tab are not carried
  for (char32_t code = 1; code < 256; ++code) {
    // Only codes below 32 are dropped; U+007F to U+009F have to survive.
    if (code >= 32 || code == '\n' || code == '\t') {
      expected += Utf8(code);
    }
  }
  EXPECT_EQ(RoundTrip(every_character), expected);

  const std::string texts[] = {
      "\xE5\x85\x89\xE6\xA0\x87\xE4\xBD\x8D\xE7\xBD\xAE\xEF\xBC\x9A \xE6\x9D\xA5\xE8\x87\xAA",
      "raw \1delimiter\1 inside",
      "C++ :: -- || {{ }} ++ @@x:1&1 @$41; $$ {: -| ^^ [ ] & _ ` \\",
      "a\n\nb\n",
      "emoji \xF0\x9F\x98\x80 and :::",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    std::string want;
    // Going byte by byte is fine in UTF-8, where no byte of a longer character equals \1.
    for (const char c : text) {
      if (c != '\1') {
        want += c;
      }
    }
    EXPECT_EQ(RoundTrip(text), want);
  }
}

TEST(QtfEncode, RoundTripsRandomText) {
  std::mt19937 random(12);  // fixed seed: the same texts every run
  // Mostly characters special to the format, so that pairs such as "::" and "-|" arise by chance.
  // No dropped control character is among them, so the text must return unchanged.
  const char32_t alphabet[] = {'a', ' ',  ':', '-', '|', '+', '{',  '}',  '[',  ']',    '&',    '_',
                               '`', '\\', '@', '$', '^', '#', '\n', '\t', 0xA0, 0x4F60, 0x1F600};
  for (int round = 0; round < 200; ++round) {
    std::string text;
    // From 0 to 39 characters, so empty text can occur too.
    const int length = static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) {
      text += Utf8(alphabet[random() % std::size(alphabet)]);
    }
    SCOPED_TRACE(text);
    EXPECT_EQ(RoundTrip(text), text);
  }
}

}  // namespace
