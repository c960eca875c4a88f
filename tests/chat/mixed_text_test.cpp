// Mixed text: the emoticon table and its order, parsing text into runs, pictures and line
// breaks, measuring and painting; the topic line drawn with its emoticons, as pictures.
#include "chat/mixed_text.h"

#include "appdata/image_lists.h"
#include "appdata/translation_catalogue.h"
#include "chat/signature_edit.h"
#include "support/builtin_skin.h"
#include "support/qt_widget_app.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jwtalk {
namespace {

// An item as a short word: the text in quotes, a picture by its code in the table, "|" for a
// line break.
std::string Describe(const MixedItem& item) {
  if (item.IsLineBreak()) return "|";
  if (item.picture.isNull()) return "'" + item.text + "'";
  for (const MixedFace& face : GetMixedFaceTable()) {
    if (face.picture == item.picture) return face.code;  // the first code of that picture
  }
  return "?";
}

// Each call parses through a fresh MixedText, so no case sees the items of the one before. SetText
// must answer true for every text given here, the empty one included.
std::vector<std::string> Parse(const std::string& text, bool keep) {
  MixedText mixed;
  EXPECT_TRUE(mixed.SetText(text, keep));
  std::vector<std::string> out;
  for (const MixedItem& item : mixed.items()) out.push_back(Describe(item));
  return out;
}

// The order is part of the behaviour: the parsing cases below rely on ":(" standing before "(b)",
// so moving a code can change how overlapping codes are cut.
TEST(MixedTextTest, TheFaceTableHoldsItsCodesInSearchOrder) {
  testing_support::EnsureWidgetApp();
  appdata::RegisterImageLists();
  std::vector<std::string> codes;
  for (const MixedFace& face : GetMixedFaceTable()) {
    codes.push_back(face.code);
    EXPECT_FALSE(face.picture.isNull()) << face.code;
  }
  const std::vector<std::string> expected = {
      ":)",      "@_@",     ":'(", ":o",  ":@",  ":(",  ":-p", ":a",  "(BRIMLOW)", "(brimlow)",
      "(CHINA)", "(china)", "(Y)", "(y)", "(W)", "(w)", "(V)", "(v)", "(T)",       "(t)",
      "(R)",     "(r)",     "(P)", "(p)", "(L)", "(l)", "(H)", "(h)", "(G)",       "(g)",
      "(F)",     "(f)",     "(C)", "(c)", "(D)", "(d)", "(B)", "(b)"};
  EXPECT_EQ(codes, expected);
  const std::vector<MixedFace>& table = GetMixedFaceTable();
  // Single entries are tied to their pictures by position: index 0 is ":)", 36 is "(B)" and 37 is
  // "(b)", the last of the 38 codes.
  EXPECT_EQ(table[0].picture, appdata::WebIcon2().Get("sf1"));
  EXPECT_EQ(table[36].picture, appdata::WebIcon().Get("b_gsilk"));
  EXPECT_EQ(table[37].picture, table[36].picture);
}

TEST(MixedTextTest, TextIsCutIntoRunsPicturesAndLineBreaks) {
  testing_support::EnsureWidgetApp();
  appdata::RegisterImageLists();
  const struct {
    const char* text;
    bool keep;
    std::vector<std::string> items;
  } cases[] = {
      {"word :) second", false, {"'word '", ":)", "' second'"}},
      {"(B)(b):)", false, {"(B)", "(B)", ":)"}},  // "(b)" has the picture of "(B)"
      {":)(B):)", false, {":)", "(B)", ":)"}},
      // ":(" comes before "(b)" in the table and takes its parenthesis.
      {":(b)", false, {":(", "'b)'"}},
      {"no codes here", false, {"'no codes here'"}},
      {"", false, {}},
      {"天气:)不错", false, {"'天气'", ":)", "'不错'"}},
      {"a\n\nb", true, {"'a'", "|", "|", "'b'"}},
      {"a\n\nb", false, {"'a '", "'b'"}},
      {"line :)\n", true, {"'line '", ":)", "|"}},
  };
  // With keep set, each line feed is an item of its own, so "a\n\nb" holds two breaks. Without it
  // there are none: the line feeds leave one space at the end of "a", and "b" is still a separate
  // run.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Parse(c.text, c.keep), c.items);
  }
}

TEST(MixedTextTest, MeasuresAndPaintsLinesWithTheirPictures) {
  testing_support::EnsureWidgetApp();
  appdata::RegisterImageLists();
  MixedText mixed;
  const QFontMetrics metrics(mixed.font);
  mixed.SetText("a\n\nb", true);  // the empty line is as high as an "M"
  // The width is that of the widest line, where the empty middle line counts as wide as an "M";
  // the height is that of three text lines.
  EXPECT_EQ(mixed.GetSize(),
            QSize(std::max({metrics.horizontalAdvance("a"), metrics.horizontalAdvance("M"),
                            metrics.horizontalAdvance("b")}),
                  3 * metrics.height()));

  mixed.SetText(":)x", false);
  const QImage smile = GetMixedFaceTable()[0].picture;
  const int line_height = std::max(smile.height(), metrics.height());
  const QSize size = mixed.GetSize();
  // A picture takes one pixel more than its own width: after a picture 20 pixels wide the "x"
  // starts at pixel 21.
  EXPECT_EQ(size, QSize(smile.width() + 1 + metrics.horizontalAdvance("x"), line_height));

  QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::white);
  mixed.paper = QColor(Qt::white);
  QPainter painter(&canvas);
  EXPECT_EQ(mixed.Paint(painter, canvas.rect(), Qt::AlignLeft | Qt::AlignVCenter), size);
  painter.end();
  // The picture is centred in its line. Where the text is 5 pixels higher, the picture starts at
  // row 2, the half pixel being dropped.
  const int top = (line_height - smile.height()) / 2;
  QImage drawn = canvas.copy(0, top, smile.width(), smile.height());
  // The canvas is compared with the picture painted over white in the canvas's own format, not
  // with the picture itself: blended edges and the format must agree for the two images to be
  // equal.
  QImage expected(smile.size(), QImage::Format_ARGB32_Premultiplied);
  expected.fill(Qt::white);
  QPainter(&expected).drawImage(0, 0, smile);
  EXPECT_EQ(drawn, expected);
}

TEST(MixedTextTest, TheTopicLineMeasuresItsEmoticonsAsPictures) {
  testing_support::EnsureWidgetApp();
  appdata::RegisterImageLists();
  QWidget window;
  SignatureEdit topic(&window);
  topic.setFrame(false);
  topic.SetMaxWidth(400);
  topic.SetStatusText("(B)(B)(B)(B)");
  // "(B)" is drawn with this picture, and the topic line adds the same one pixel to it as a mixed
  // text does.
  const int picture = appdata::WebIcon().Get("b_gsilk").width() + 1;
  EXPECT_EQ(topic.width(), 4 * picture + topic.FrameWidths() + 4);
}

// The topic line of a chat with emoticons, and a two-line mixed text on paper.
TEST(MixedTextScreens, EnglishAndChinese) {
  using testing_support::InScreenChild;
  // The first run only starts this test again on an Xvfb display and takes over its result;
  // everything below runs in that child.
  if (!InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  testing_support::UseBuiltInSkin();
  const struct {
    int language;
    const char* name;
    const char* topic;
    const char* lines;
  } looks[] = {
      {appdata::kLangEnUs, "mixed_text_en", "Party tonight :) bring (B) and (R)",
       "Good luck (G)\nsee you :-p (CHINA)"},
      {appdata::kLangZhCnUtf8, "mixed_text_zh", "今晚聚会 :) 带上 (B) 和 (R)",
       "祝你好运 (G)\n回头见 :-p (CHINA)"},
  };
  for (const auto& look : looks) {
    appdata::SetCurrentLanguage(look.language);
    QWidget window;
    window.setWindowTitle(look.name);
    window.setAutoFillBackground(true);
    window.setPalette(QPalette(Qt::white));
    window.resize(340, 110);
    SignatureEdit topic(&window);
    topic.setFrame(false);
    topic.setFocusPolicy(Qt::ClickFocus);  // a label until clicked
    topic.setGeometry(10, 10, 10, 22);
    topic.SetMaxWidth(320);
    topic.SetStatusText(QString::fromUtf8(look.topic));
    struct Lines : QWidget {
      MixedText mixed;
      void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        mixed.Paint(painter, rect(), Qt::AlignLeft | Qt::AlignVCenter);
      }
    } lines;
    // The topic and the lines are on the stack and declared after the window, so they are
    // destroyed first and leave its list of children. Declared before it, they would be deleted by
    // the window as if they were on the heap.
    lines.setParent(&window);
    lines.mixed.paper = QColor(240, 244, 250);
    lines.mixed.ink = QColor(40, 40, 120);
    lines.mixed.SetText(look.lines, true);
    // The size depends on the text, so SetText comes first. The 16 extra pixels leave 8 above and
    // 8 below, since the text is centred vertically.
    lines.setGeometry(QRect(QPoint(10, 44), lines.mixed.GetSize() + QSize(0, 16)));
    ASSERT_TRUE(testing_support::SaveWindowPng(window, look.name));
  }
  appdata::SetCurrentLanguage(appdata::kLangEnUs);
}

}  // namespace
}  // namespace jwtalk
