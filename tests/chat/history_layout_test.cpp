// The history view's layout against Qt's own: the same lines in the same places, the same hits
// and the same pixels; and how little of a long history it lays out.

#include "chat/history_layout.h"

#include "chat/chat_rich_objects.h"
#include "chat/clip_image.h"
#include "support/qt_widget_app.h"
#include "ui/rich_object.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using jwtalk::HistoryLayout;

namespace {

// Builds the same document twice, once under Qt's own layout and once under HistoryLayout, and
// demands equal geometry, hits and pixels. A table of cases fills the documents; LaidOutCopy
// clones each one and forces the whole clone to be laid out before the comparison. The remaining
// tests use a generated long history to check that HistoryLayout lays out just the part that is
// revealed. There, positions are compared as distances, because absolute ones contain estimated
// heights of paragraphs not yet laid out.
QTextCharFormat Font(int pixels, bool bold = false) {
  QTextCharFormat format;
  format.setFontFamilies({QStringLiteral("tahoma")});
  format.setProperty(QTextFormat::FontPixelSize, pixels);
  format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
  return format;
}

QTextBlockFormat Spacing(int before, int after, int linespacing, int left = 0) {
  QTextBlockFormat format;
  format.setTopMargin(before);
  format.setBottomMargin(after);
  format.setLeftMargin(left);
  // LineDistanceHeight adds to the natural height of a line and does not replace it, so 0 leaves
  // lines as they are and 2 puts two more pixels between them.
  format.setLineHeight(linespacing, QTextBlockFormat::LineDistanceHeight);
  return format;
}

// The side is a parameter so that an emoticon can be made taller than the text around it, such as
// 19 pixels beside 12 pixel text, and thereby decide the height of its line.
std::shared_ptr<ui::RichObject> Face(int side) {
  jwtalk::FaceEx face;
  face.code = u":)";
  QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::yellow);
  face.frames.emplace_back(picture, 0);
  return jwtalk::MakeFaceObject(face);
}

std::shared_ptr<ui::RichObject> Picture(int width, int height) {
  QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::darkCyan);
  return jwtalk::MakeClipRichObject(jwtalk::ClipImage(picture));
}

void Insert(QTextCursor& cursor, std::shared_ptr<ui::RichObject> object,
            const QTextCharFormat& format) {
  ui::InsertRichObject(cursor, std::move(object), format);
}

// A copy of the document that the history layout lays out in full.
std::unique_ptr<QTextDocument> LaidOutCopy(QTextDocument& original) {
  std::unique_ptr<QTextDocument> copy(original.clone());
  // Width, margin and text option are set explicitly, so that both layouts start from the same
  // conditions and a difference can come from the layouts alone.
  copy->setTextWidth(original.textWidth());
  copy->setDocumentMargin(original.documentMargin());
  copy->setDefaultTextOption(original.defaultTextOption());
  auto* layout = new HistoryLayout(copy.get());
  // The document takes over the layout, hence the plain new. The object handler is registered
  // afterwards because Qt keeps handlers in the layout, and a handler given to the former layout
  // would be lost with it.
  copy->setDocumentLayout(layout);
  ui::EnsureRichObjectHandler(*copy);
  // A height far beyond that of any case here, so that every paragraph of the copy is laid out.
  layout->RevealEnd(1e9);
  return copy;
}

QImage Paint(QTextDocument& doc, QSize size, bool select) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  QAbstractTextDocumentLayout::PaintContext context;
  // The clip covers the whole image, so no paragraph is left out of the drawing.
  context.clip = QRectF(QPointF(0, 0), QSizeF(size));
  if (select) {
    QAbstractTextDocumentLayout::Selection selection;
    selection.cursor = QTextCursor(&doc);
    selection.cursor.setPosition(3);
    // Starts three characters in and stops one position before the last valid one, characterCount
    // - 1. The edges of the selection can thus fall inside lines, and it runs across all
    // paragraphs between them.
    selection.cursor.setPosition(doc.characterCount() - 2, QTextCursor::KeepAnchor);
    selection.format.setBackground(Qt::blue);
    selection.format.setForeground(Qt::white);
    context.selections.append(selection);
  }
  doc.documentLayout()->draw(&painter, context);
  return image;
}

struct LayoutCase {
  const char* name;
  qreal width;  // negative: no width
  std::function<void(QTextCursor&)> fill;
};

// Each case puts one group of layout rules under test, and its name appears in the failure
// message. A fill function gets a cursor in an empty document whose width is already set.
const LayoutCase kCases[] = {
    {"chat lines with margins", 300,
     [](QTextCursor& c) {
       // An empty document already has one paragraph, so the first one is formatted in place and
       // only the following ones are inserted. Starting with insertBlock would leave an empty
       // paragraph on top.
       c.setBlockFormat(Spacing(5, 0, 0));
       c.insertText("Alice Walker ", Font(15, true));
       c.insertText("12:34:56", Font(12));
       c.insertBlock(Spacing(3, 0, 2, 10));
       c.insertText("Message 1: 明天下午三点开会，别忘了带电脑 ", Font(12));
       Insert(c, Face(19), Font(12));
       c.insertText(" and a line long enough to wrap over the width of the view", Font(12));
       c.insertBlock(Spacing(2, 0, 0));
       c.insertText("You receive the following message when you are offline:", Font(16));
       c.insertBlock(Spacing(5, 0, 0));
     }},
    {"collapsed margins", 200,
     [](QTextCursor& c) {
       // Between two paragraphs Qt keeps the larger of the two margins and does not add them up: 2
       // and 5 give 5, 0 and 1 give 1, 6 and 3 give 6.
       c.setBlockFormat(Spacing(7, 2, 0));
       c.insertText("first");
       c.insertBlock(Spacing(5, 0, 2, 10));
       c.insertText("second paragraph, long enough to wrap over several lines for sure");
       c.insertBlock(Spacing(1, 6, 0));
       c.insertText("third");
       c.insertBlock(Spacing(3, 9, 0));
     }},
    {"long words, CJK and pictures", 180,
     [](QTextCursor& c) {
       // A long address without spaces shows where a line is broken when the words offer no place
       // for it.
       c.insertText("http://example.com/averyveryverylongpathwithoutanyspaces/andmore?x=1 tail",
                    Font(12));
       c.insertBlock();
       c.insertText("明天下午三点开会，别忘了带电脑。明天下午三点开会，别忘了带电脑。", Font(12));
       c.insertBlock();
       // At 300 pixels the picture is wider than the 180 pixel document and cannot be wrapped, so
       // it has to overflow in the same way in both layouts.
       Insert(c, Picture(300, 40), Font(12));
       c.insertBlock();
       c.insertText("x", Font(12));
       // Taller than the 12 pixel text beside it, so the picture sets the line's height and the
       // text has to find the common baseline.
       Insert(c, Picture(20, 30), Font(12));
       c.insertText(" tail words go on and on", Font(12));
       c.insertBlock();
       c.insertText("a\tb\tc");
       c.insertBlock();
     }},
    {"alignment and indents", 160,
     [](QTextCursor& c) {
       QTextBlockFormat centered;
       centered.setAlignment(Qt::AlignHCenter);
       c.setBlockFormat(centered);
       c.insertText("centered text that wraps around here", Font(12));
       QTextBlockFormat right;
       right.setAlignment(Qt::AlignRight);
       right.setIndent(1);
       c.insertBlock(right);
       c.insertText("right aligned and indented", Font(12));
       QTextBlockFormat hanging;
       // The indent of -10 cancels the left margin of 10 for the first line: it starts at 0 and
       // the wrapped lines start at 10.
       hanging.setTextIndent(-10);
       hanging.setLeftMargin(10);
       hanging.setRightMargin(30);
       c.insertBlock(hanging);
       c.insertText("a hanging indent that wraps onto the next line", Font(12));
       // Without a format the new paragraph inherits the hanging one, so the right-to-left text is
       // laid out with the same margins and indent.
       c.insertBlock();
       c.insertText("مرحبا بالعالم هذا نص عربي طويل يلتف", Font(12));
     }},
    {"every kind of line height", 150,
     [](QTextCursor& c) {
       // Values at which no line reaches into another paragraph.
       const struct {
         // The meaning of the value depends on the kind: a percentage for proportional height,
         // pixels for the others. A minimum of 3 is below the natural height and changes nothing,
         // while 25 raises the line; a distance of -2 draws lines together.
         QTextBlockFormat::LineHeightTypes kind;
         qreal value;
       } heights[] = {
           {QTextBlockFormat::SingleHeight, 0},         {QTextBlockFormat::ProportionalHeight, 100},
           {QTextBlockFormat::ProportionalHeight, 150}, {QTextBlockFormat::FixedHeight, 20},
           {QTextBlockFormat::FixedHeight, 30},         {QTextBlockFormat::MinimumHeight, 3},
           {QTextBlockFormat::MinimumHeight, 25},       {QTextBlockFormat::LineDistanceHeight, -2},
           {QTextBlockFormat::LineDistanceHeight, 10}};
       bool first = true;
       for (const auto& height : heights) {
         QTextBlockFormat format;
         format.setTopMargin(2);
         format.setLineHeight(height.value, height.kind);
         if (first) {
           c.setBlockFormat(format);
         } else {
           c.insertBlock(format);
         }
         first = false;
         c.insertText("words that wrap onto a few lines here ", Font(15, true));
         Insert(c, Face(16), Font(12));
       }
     }},
    {"no width", -1,
     [](QTextCursor& c) {
       // With a negative width nothing wraps, and the document becomes as wide as its longest
       // line.
       c.insertText("one long line of text that never wraps because there is no width", Font(12));
       c.insertBlock();
       Insert(c, Face(30), Font(12));
     }},
};

class HistoryLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::EnsureWidgetApp(); }
};

TEST_F(HistoryLayoutTest, PlacesLinesHitsAndPixelsAsQtsOwnLayout) {
  for (const LayoutCase& c : kCases) {
    SCOPED_TRACE(c.name);
    QTextDocument qt_doc;
    qt_doc.setTextWidth(c.width);
    ui::EnsureRichObjectHandler(qt_doc);
    QTextCursor cursor(&qt_doc);
    c.fill(cursor);
    // Copied after the fill, since the clone takes the content as it is at this moment.
    const auto ours = LaidOutCopy(qt_doc);
    const QSizeF size = qt_doc.size();
    ASSERT_EQ(ours->size(), size);
    for (QTextBlock a = qt_doc.begin(), b = ours->begin(); a.isValid();
         a = a.next(), b = b.next()) {
      SCOPED_TRACE(a.blockNumber());
      // Compares where the paragraph stands in the document. The line rectangles below are
      // relative to their paragraph, so both checks are needed to fix a line's place.
      EXPECT_EQ(ours->documentLayout()->blockBoundingRect(b),
                qt_doc.documentLayout()->blockBoundingRect(a));
      // Has to stop the test on a difference, because the loop asks both paragraphs for lines by
      // the same index.
      ASSERT_EQ(b.layout()->lineCount(), a.layout()->lineCount());
      for (int i = 0; i < a.layout()->lineCount(); ++i) {
        const QTextLine p = a.layout()->lineAt(i);
        const QTextLine q = b.layout()->lineAt(i);
        EXPECT_EQ(QRectF(q.x(), q.y(), q.width(), q.height()),
                  QRectF(p.x(), p.y(), p.width(), p.height()));
        EXPECT_EQ(q.textStart(), p.textStart());
        EXPECT_EQ(q.textLength(), p.textLength());
      }
    }
    // Mismatches are counted and checked once; an expectation for each point could flood the
    // output with thousands of messages.
    int differing_hits = 0;
    // The grid begins 5 pixels outside the document and ends up to 10 beyond it, so points in the
    // margins and off the page are covered as well.
    for (qreal y = -5; y < size.height() + 10; y += 1.5) {
      for (qreal x = -5; x < size.width() + 10; x += 7) {
        // An exact hit answers -1 where there is no text, while a fuzzy one answers the nearest
        // position, so they take different paths through hitTest.
        for (const auto accuracy : {Qt::ExactHit, Qt::FuzzyHit}) {
          differing_hits += ours->documentLayout()->hitTest(QPointF(x, y), accuracy) !=
                            qt_doc.documentLayout()->hitTest(QPointF(x, y), accuracy);
        }
      }
    }
    EXPECT_EQ(differing_hits, 0);
    // Twenty more pixels each way, so that anything painted beyond the document's size shows up as
    // a difference.
    const QSize picture = size.toSize() + QSize(20, 20);
    for (bool select : {false, true}) {
      EXPECT_EQ(Paint(*ours, picture, select), Paint(qt_doc, picture, select))
          << (select ? "with" : "without") << " a selection";
    }
  }
}

// A history of `count` paragraphs: a header line and a body, every third body wrapping, an
// emoticon in every fifth.
void FillHistory(QTextDocument& doc, int count) {
  QTextCursor c(&doc);
  // The edit block joins all insertions into one change, so the layout is told about the text
  // once, at endEditBlock, and not after each piece.
  c.beginEditBlock();
  for (int i = 0; i < count; ++i) {
    // The first header uses the paragraph that an empty document already has. A count of 1000 thus
    // gives 2000 paragraphs, and no empty one at the end.
    if (i > 0) {
      c.insertBlock(Spacing(5, 0, 0));
    }
    c.insertText("Alice Walker ", Font(15, true));
    c.insertText("12:34:56", Font(12));
    c.insertBlock(Spacing(3, 0, 2, 10));
    c.insertText(QString::fromStdString("Message " + std::to_string(i) + ": 明天下午三点开会"),
                 Font(12));
    if (i % 5 == 0) {
      Insert(c, Face(19), Font(12));
    }
    if (i % 3 == 0) {
      c.insertText(" with a tail long enough to wrap onto a second line of the view", Font(12));
    }
  }
  c.endEditBlock();
}

// The history in a document 300 pixels wide, laid out by a history layout (answered) or by
// Qt's own (null).
HistoryLayout* MakeHistory(QTextDocument& doc, int count, bool lazily) {
  // The order matters: the layout is installed before the object handler, which belongs to it, and
  // before the text, so that it sees the filling as an ordinary change. The pointer returned does
  // not own the layout; it is valid as long as the document keeps it.
  doc.setTextWidth(300);
  HistoryLayout* layout = nullptr;
  if (lazily) {
    layout = new HistoryLayout(&doc);
    doc.setDocumentLayout(layout);
  }
  ui::EnsureRichObjectHandler(doc);
  FillHistory(doc, count);
  return layout;
}

int LaidOutCount(const QTextDocument& doc, const HistoryLayout& layout) {
  int count = 0;
  for (int n = 0; n < doc.blockCount(); ++n) {
    count += layout.IsLaidOutForTesting(n);
  }
  return count;
}

TEST_F(HistoryLayoutTest, LaysOutOnlyWhatIsShown) {
  QTextDocument doc;
  HistoryLayout* layout = MakeHistory(doc, 1000, true);
  // Filling the document must lay out nothing by itself; the first work is done by RevealEnd.
  EXPECT_EQ(LaidOutCount(doc, *layout), 0);
  layout->RevealEnd(250);
  const int shown = LaidOutCount(doc, *layout);
  EXPECT_GT(shown, 0);
  // A part of 250 pixels needs fewer than 40 of the 2000 paragraphs. The two checks below add that
  // they are taken from the end.
  EXPECT_LT(shown, 40);
  EXPECT_TRUE(layout->IsLaidOutForTesting(doc.blockCount() - 1));
  EXPECT_FALSE(layout->IsLaidOutForTesting(0));
  // Asking where things are lays nothing out; Qt asks for every paragraph on mouse moves.
  (void)doc.size();
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    (void)layout->blockBoundingRect(b);
  }
  (void)layout->hitTest(QPointF(50, doc.size().height() / 2), Qt::FuzzyHit);
  EXPECT_EQ(LaidOutCount(doc, *layout), shown);

  // What is laid out at the end stands as in Qt's layout, counted from the document's end.
  QTextDocument qt_doc;
  (void)MakeHistory(qt_doc, 1000, false);
  const int last = doc.blockCount() - 1;
  for (int n = last - 5; n <= last; ++n) {
    const QRectF ours = layout->blockBoundingRect(doc.findBlockByNumber(n));
    const QRectF qt = qt_doc.documentLayout()->blockBoundingRect(qt_doc.findBlockByNumber(n));
    // Tops cannot be compared directly, since HistoryLayout's include estimated heights above.
    // Subtracting them from each document's own height cancels that part and leaves the distance
    // to the end.
    EXPECT_EQ(doc.size().height() - ours.top(), qt_doc.size().height() - qt.top()) << n;
    EXPECT_EQ(ours.size(), qt.size()) << n;
  }
  // The estimate of the rest is near enough for a scroll bar.
  EXPECT_NEAR(doc.size().height(), qt_doc.size().height(), qt_doc.size().height() * 0.15);
}

TEST_F(HistoryLayoutTest, LinesLaidOutAboveAShownLineLeaveItInPlace) {
  QTextDocument doc;
  HistoryLayout* layout = MakeHistory(doc, 300, true);
  layout->RevealEnd(250);
  // The paragraph at the upper edge of the revealed part: it is laid out itself, but those far
  // above it are not.
  const int anchor = layout->BlockAt(doc.size().height() - 250);
  ASSERT_TRUE(layout->IsLaidOutForTesting(anchor));
  // A view 150 pixels above the anchor's top: what it shows is laid out, the anchor stays
  // 150 pixels under the view's top wherever the paragraphs above it went.
  const qreal view_top = layout->Reveal(anchor, -150, 250);
  // Laying out the paragraphs above replaces estimates by real heights and so moves the anchor in
  // document coordinates. BlockTop is therefore asked after Reveal, and the returned view top must
  // agree with the new place: an anchor now at 5000 means a view top of 4850.
  EXPECT_EQ(view_top, layout->BlockTop(anchor) - 150);
  for (int n = layout->BlockAt(view_top); n <= anchor; ++n) {
    EXPECT_TRUE(layout->IsLaidOutForTesting(n)) << n;
  }
  // And the paragraphs between are as high as in Qt's layout.
  QTextDocument qt_doc;
  (void)MakeHistory(qt_doc, 300, false);
  // Used for differences between two tops within one document, in which the estimated height above
  // both of them drops out.
  const auto top_of = [](QTextDocument& d, int n) {
    return d.documentLayout()->blockBoundingRect(d.findBlockByNumber(n)).top();
  };
  const int first = layout->BlockAt(view_top);
  EXPECT_EQ(top_of(doc, anchor) - top_of(doc, first),
            top_of(qt_doc, anchor) - top_of(qt_doc, first));
}

}  // namespace
