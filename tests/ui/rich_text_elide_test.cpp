/*
 * Lays QTF text out in a document, cuts it to a given room and checks what is left. The cases
 * compare the return value with the change in the text: a cut must end in an ellipsis, fit the
 * room and, where expected, nearly fill its width, while an uncut document must stay as it was. A
 * second test looks at the format the ellipsis takes.
 */
#include "ui/rich_text_elide.h"

#include "qt_test_app.h"
#include "ui/qtf.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr QChar kEllipsis(0x2026);

// The room the laid-out text takes from its top-left corner.
QSize Needed(QTextDocument& doc) {
  // Rounds up, so a fraction of a pixel beyond the room counts as not fitting.
  return {static_cast<int>(std::ceil(doc.idealWidth())),
          static_cast<int>(std::ceil(doc.documentLayout()->documentSize().height()))};
}

// A QTF text laid out at `width` (-1: no wrapping), 13-pixel letters.
void Lay(QTextDocument& doc, const std::string& qtf, int width) {
  doc.setTextWidth(width);
  // A failed assertion here returns from this helper alone; the calling test goes on with the
  // document as it is.
  ASSERT_TRUE(ui::ParseQtf("[+78 " + qtf + "]", doc, ui::Zoom{100, 600}).ok);
}

TEST(ElideDocument, CutsWhatTheRoomDoesNotHoldAndEndsInAnEllipsis) {
  ui_test::EnsureApp();
  const std::string long_text = "Reading: The Name of the Wind, and then the next one of the three";
  // When not even the first line fits, as with a height of 8 or an empty room, the text is left
  // whole and the result is false, the same as for text that fits.
  const struct {
    const char* name;
    std::string qtf;
    int width;  // laid out at
    QSize room;
    bool cut;
    const char* starts;  // the text kept
    bool fills = true;   // whether the kept line reaches the room's right edge
  } cases[] = {
      {"fits", "Coffee first", 200, {200, 40}, false, "Coffee first"},
      {"two lines of many", long_text, 150, {150, 34}, true, "Reading: The"},
      {"one line that does not wrap", long_text, -1, {150, 40}, true, "Reading: The"},
      {"paragraphs below the room",
       "Back on Monday&with photos&and more",
       200,
       {200, 18},
       true,
       "Back on Monday",
       false},
      {"first line taller than the room", long_text, 150, {150, 8}, false, "Reading: The"},
      {"no room", long_text, 150, {}, false, "Reading: The"},
      {"Chinese",
       "周一回来，带好多照片给大家看看，还有很多很多故事",
       120,
       {120, 18},
       true,
       "周一回来"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTextDocument doc;
    Lay(doc, c.qtf, c.width);
    const QString before = doc.toPlainText();
    EXPECT_EQ(ui::ElideDocument(doc, c.room), c.cut);
    const QString after = doc.toPlainText();
    EXPECT_TRUE(after.startsWith(QString::fromUtf8(c.starts))) << after.toStdString();
    if (!c.cut) {
      EXPECT_EQ(after, before);
      // The checks below assume an ellipsis and a fitting size, which an uncut document need not
      // have.
      continue;
    }
    EXPECT_TRUE(after.endsWith(kEllipsis)) << after.toStdString();
    EXPECT_FALSE(after.chopped(1).endsWith(' ')) << "no blank before the ellipsis";
    const QSize needed = Needed(doc);
    EXPECT_LE(needed.width(), c.room.width());
    EXPECT_LE(needed.height(), c.room.height());
    if (c.fills) {  // no more than a few letters short of the room
      // 40 pixels is about three letters of 13 pixels, so a cut that throws away a whole word too
      // many is noticed.
      EXPECT_GT(needed.width(), c.room.width() - 40) << after.toStdString();
    }
  }
}

TEST(ElideDocument, TheEllipsisTakesTheFormatOfTheLetterBeforeIt) {
  ui_test::EnsureApp();
  QTextDocument doc;
  // Without wrapping the text is a single line, so the width of 120 forces the cut, and it has to
  // fall within the bold part for the last check to hold.
  Lay(doc, "plain [* Bold words that go on and on past the edge]", -1);
  ASSERT_TRUE(ui::ElideDocument(doc, {120, 30}));
  QTextCursor cursor(&doc);
  cursor.movePosition(QTextCursor::End);
  // The end position lies behind the last character, hence the minus one.
  EXPECT_EQ(doc.characterAt(cursor.position() - 1), kEllipsis);
  EXPECT_TRUE(cursor.charFormat().font().bold());
}

}  // namespace
