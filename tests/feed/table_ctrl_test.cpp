// Story markup laid out as one row of cells: columns, lengths, colours, pictures, layers and
// nested tables, and the heights that follow them.
#include "feed/table_ctrl.h"

#include "base/http_keeper.h"
#include "base/image_downloader.h"
#include "ctrls/async_image.h"
#include "support/http_test_server.h"
#include "support/wait_until.h"
#include "ui/aic_data.h"
#include "ui/rich_object.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Small pieces of story markup go into a TableCtrl through SetHtml, and the tests read the outcome
// back from its column list, its standard size and the QTextDocument of each cell. Widths,
// percentages and picture sizes are worked out against the layout size, so tests that depend on it
// set it before the markup. Pictures are rich objects inside a cell's document, which the
// fixture's helpers walk through. The last two tests show the widget as well: one lets a picture
// arrive from a local HTTP server, the other sends mouse and key events to a cell.
class TableCtrlTest : public testing::Test {
 protected:
  // The fixture's table_ has already been constructed when this runs, so the registration comes
  // before the first SetHtml but not before the table itself.
  void SetUp() override { RegisterTableCtrlType(); }

  // The "_aic" data of every picture of a cell, first to last.
  static std::vector<ui::AicData> Pictures(const TdCtrl& cell) {
    // Other kinds of rich objects are skipped. The result of ReadAicData is dereferenced
    // unchecked, so the markup under test must give pictures with readable data.
    std::vector<ui::AicData> out;
    ui::ForEachRichObject(*cell.document(), [&](ui::RichObject& object, int) {
      if (object.data().type == "_aic") {
        out.push_back(*ui::ReadAicData(object.data().data.toStdString()));
      }
    });
    return out;
  }
  // Each object overwrites the answer, so the last one in the cell decides and a cell without
  // objects gives false. Use it on cells that hold one picture.
  static bool KeepsRatio(const TdCtrl& cell) {
    bool keep = false;
    ui::ForEachRichObject(*cell.document(),
                          [&](ui::RichObject& object, int) { keep = object.data().keep_ratio; });
    return keep;
  }
  // The cursor found stands at the end of the first match, and charFormat() describes the
  // character before it, so this is the format of the match's last letter. The search ignores
  // case, and text that is not found gives a default format, so choose words that occur once.
  static QTextCharFormat FormatAt(const TdCtrl& cell, const QString& text) {
    QTextCursor found = cell.document()->find(text);
    return found.charFormat();
  }

  TableCtrl table_;
};

TEST_F(TableCtrlTest, TheFirstRowTakesAtLeast435PixelsAndBadMarkupChangesNothing) {
  // Narrower than the minimum on purpose: 300 is asked for and 435 comes out.
  table_.resize(300, 20);
  table_.SetHtml("<table><tr><td>a</td></tr></table>");
  EXPECT_EQ(table_.GetStdSize().width(), 435);
  ASSERT_EQ(table_.GetCellCount(), 1);
  EXPECT_EQ(table_.columns_for_testing()[0].width, 435);
  const int height = table_.GetStdSize().height();
  // Null, text without a table and a table that is never closed must each leave the earlier cell
  // and height in place.
  table_.SetHtml(nullptr);
  table_.SetHtml("-");
  table_.SetHtml("<table><tr><td>");
  EXPECT_EQ(table_.GetCellCount(), 1);
  EXPECT_EQ(table_.GetStdSize().height(), height);
  table_.SetLayoutWidth(-5);
  EXPECT_EQ(table_.GetStdSize().width(), 435);
}

TEST_F(TableCtrlTest, ColumnsTakeTheirWidthsAndALeftOverGoesToAFiller) {
  struct Case {
    const char* row;
    std::vector<int> widths;
    std::vector<float> pcts;
  };
  // A negative width marks a column that takes what is left of 435. With 50% the column gets 217
  // (217.5 cut down) and an added filler gets 435 - 217 = 218. Percentages outside the range, 150%
  // or -3%, fall back to 20%, which is 87 and leaves 348. 40px and 60px leave 335 for the filler.
  // In the last row the flexible column takes the 335 itself, so no filler is added.
  const Case kCases[] = {
      {"<td width='50%'/>", {217, -218}, {0.5F, 0.0F}},
      {"<td width='150%'/>", {87, -348}, {0.2F, 0.0F}},
      {"<td width='-3%'/>", {87, -348}, {0.2F, 0.0F}},
      {"<td width='40px'/><td width='60px'/>", {40, 60, -335}, {0, 0, 0}},
      // A bare number is no unit: the column stays flexible and takes the rest.
      {"<td width='40'/><td width='100px'/>", {-335, 100}, {0, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.row);
    TableCtrl table;
    table.SetLayoutSize(435, 20);
    table.SetHtml((std::string("<table><tr>") + c.row + "</tr></table>").c_str());
    const std::vector<ColumnSizing>& columns = table.columns_for_testing();
    ASSERT_EQ(columns.size(), c.widths.size());
    // The filler is a cell too: a row with one td and a left-over reports two.
    EXPECT_EQ(table.GetCellCount(), static_cast<int>(c.widths.size()));
    for (size_t i = 0; i < columns.size(); ++i) {
      EXPECT_EQ(columns[i].width, c.widths[i]) << i;
      EXPECT_FLOAT_EQ(columns[i].widthPct, c.pcts[i]) << i;
    }
  }
  TableCtrl tall;
  tall.SetLayoutSize(435, 20);
  tall.SetHtml("<table><tr><td height='150%'>x</td></tr></table>");
  // A height above 100% is cut to 100%, unlike a width, which falls back to 20%.
  EXPECT_FLOAT_EQ(tall.columns_for_testing()[0].heightPct, 1.0F);
}

TEST_F(TableCtrlTest, PicturesTakeTheCellsWidthTheirPercentagesAndTheirRatioFlag) {
  table_.SetLayoutSize(200, 100);
  table_.SetHtml(
      "<table><tr><td width='200px' height='100px'><img src='http://a/p.png'/></td>"
      "<td width='200px' height='100px'><font>t</font><img src='http://a/q.png'/></td>"
      "<td width='200px' height='100px'><img width='50%' height='50%' src='s' keepratio='1'/>"
      "</td><td width='200px'><img src='s' keepratio='true' href='javascript:x'/></td>"
      "</tr></table>");
  ASSERT_EQ(table_.GetCellCount(), 4);
  // A picture without a size of its own is given the cell's width of 200, while its height stays
  // 0.
  const std::vector<ui::AicData> plain = Pictures(*table_.GetCell(0));
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0], (ui::AicData{200, 0, 0, "http://a/p.png", "", ""}));
  // After an inline element the run reads the picture, which is offered no width.
  const std::vector<ui::AicData> after_font = Pictures(*table_.GetCell(1));
  ASSERT_EQ(after_font.size(), 1u);
  EXPECT_EQ(after_font[0].width, 0);
  const std::vector<ui::AicData> half = Pictures(*table_.GetCell(2));
  ASSERT_EQ(half.size(), 1u);
  // Half of the cell's 200x100 pixels.
  EXPECT_EQ(QSize(half[0].width, half[0].height), QSize(100, 50));
  // Only the value '1' switches the flag on here; 'true' in the next cell does not.
  EXPECT_TRUE(KeepsRatio(*table_.GetCell(2)));
  EXPECT_FALSE(KeepsRatio(*table_.GetCell(3)));
  EXPECT_EQ(Pictures(*table_.GetCell(3))[0].link, "");
}

TEST_F(TableCtrlTest, FontsAndColoursFollowTheMarkup) {
  table_.SetLayoutSize(435, 20);
  table_.SetHtml(
      "<table bgcolor='red'><tr><td bgcolor='green'>"
      "<font>plain</font><font height='20px' color='#abc'>big</font>"
      "<font color='#3366CC'><strong>bold</strong> <em>it</em></font></td>"
      "<td bgcolor='#abc'>x</td></tr></table>");
  // The names stand for the dark shades: red is 128, 0, 0 and not the 255, 0, 0 of Qt::red.
  EXPECT_EQ(table_.bg_color(), QColor(128, 0, 0));
  EXPECT_EQ(table_.GetCell(0)->bg_color(), QColor(0, 128, 0));
  // The three-digit form is not expanded to six digits. A background given that way ends up white,
  // and the font colour '#abc' checked below ends up black.
  EXPECT_EQ(table_.GetCell(1)->bg_color(), QColor(255, 255, 255));
  const TdCtrl& cell = *table_.GetCell(0);
  // 12 pixels is the size of a font element that names no height.
  EXPECT_EQ(FormatAt(cell, "plain").intProperty(QTextFormat::FontPixelSize), 12);
  EXPECT_EQ(FormatAt(cell, "big").intProperty(QTextFormat::FontPixelSize), 20);
  EXPECT_EQ(FormatAt(cell, "big").foreground().color(), QColor(0, 0, 0));
  EXPECT_EQ(FormatAt(cell, "bold").fontWeight(), QFont::Bold);
  // The bold text sits inside the coloured font element and keeps its colour, so nested elements
  // add to the format they are in.
  EXPECT_EQ(FormatAt(cell, "bold").foreground().color(), QColor(0x33, 0x66, 0xCC));
  EXPECT_TRUE(FormatAt(cell, "it").fontItalic());

  TableCtrl green;
  // The same name gives a green cell above but a white table here: the two do not accept the same
  // colour names.
  green.SetHtml("<table bgcolor='green'><tr><td/></tr></table>");
  EXPECT_EQ(green.bg_color(), QColor(255, 255, 255));
}

TEST_F(TableCtrlTest, LayersBecomeOneRowTablesAndALayerWithoutPartsLeavesTheRest) {
  table_.SetLayoutSize(435, 20);
  table_.SetHtml(
      "<table><tr><td>"
      "<layer border='2' bordercolor='#ff0000'><layer1 type='font'><font>one</font></layer1>"
      "<layer2 type='font'><font>two</font></layer2><other/><layer3 width='2px'/></layer>"
      "<layer/>after"
      "<layer><layerx type='font'><font>plain</font></layerx></layer>"
      "</td></tr></table>");
  const QTextDocument& doc = *table_.GetCell(0)->document();
  std::vector<QTextTable*> tables;
  // Only direct children of the root frame are looked at, so a table nested inside a layer's cell
  // would not be counted.
  for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
    if (auto* table = qobject_cast<QTextTable*>(frame)) {
      tables.push_back(table);
    }
  }
  // Three layer elements give two tables, since the empty one produces none.
  ASSERT_EQ(tables.size(), 2u);
  // The parts counted are layer1, layer2 and layer3, the last even without a type, while the
  // element called other adds no column. In the second table layerx counts as a part, so the
  // ending need not be a number.
  EXPECT_EQ(tables[0]->columns(), 3);
  EXPECT_EQ(tables[0]->format().border(), 2);
  EXPECT_EQ(tables[0]->format().borderBrush().color(), QColor(255, 0, 0));
  EXPECT_EQ(tables[1]->format().border(), 0);
  EXPECT_EQ(tables[1]->columns(), 1);
  const QString text = doc.toPlainText();
  EXPECT_TRUE(text.contains("one"));
  EXPECT_TRUE(text.contains("two"));
  EXPECT_TRUE(text.contains("after"));
  EXPECT_TRUE(text.contains("plain"));
}

TEST_F(TableCtrlTest, TallCellsDoNotSetTheRowAndNestedTablesReportTheirCells) {
  std::vector<TdCtrl*> announced;
  // Set before SetHtml, because the cells are announced while the markup is being laid out.
  table_.WhenCell = [&](TdCtrl* cell) { announced.push_back(cell); };
  table_.SetLayoutSize(435, 20);
  std::string tall = "<table><tr><td width='100px'>short</td><td>";
  // Sixty lines need only about 9 pixels each to pass the 500 checked below, so the result does
  // not hang on the exact font.
  for (int i = 0; i < 60; ++i) {
    tall += "line<br/>";
  }
  tall += "<table width='200'><tr><td>inner</td></tr></table></td></tr></table>";
  table_.SetHtml(tall.c_str());
  ASSERT_EQ(table_.GetCellCount(), 2);
  EXPECT_EQ(announced.size(), 3u);  // two cells and the nested table's one
  EXPECT_NE(table_.GetCell(1)->nested, nullptr);
  EXPECT_GT(table_.GetCell(1)->GetStdSize().height(), 500);
  // Has the table work out its height again. The row then follows the short first cell, although
  // the second is over 500 pixels tall.
  table_.OnCellHeightChanged();
  EXPECT_EQ(table_.GetStdSize().height(), table_.GetCell(0)->GetStdSize().height());
  EXPECT_LT(table_.GetStdSize().height(), 100);
}

TEST_F(TableCtrlTest, DeepNestingLongLengthsAndFourByteCharactersStaySound) {
  // Two kinds of depth are tried, 200 inline elements and 60 tables within each other. The checks
  // ask for the three outer cells and the leading text, and do not say how much of the innermost
  // content is kept.
  std::string deep;
  for (int i = 0; i < 200; ++i) {
    deep += "<strong>";
  }
  deep += "deep";
  for (int i = 0; i < 200; ++i) {
    deep += "</strong>";
  }
  std::string nested = "x";
  for (int i = 0; i < 60; ++i) {
    nested = "<table><tr><td>" + nested + "</td></tr></table>";
  }
  table_.SetLayoutSize(435, 20);
  table_.SetHtml(("<table><tr><td><font>kept \xF0\x9F\x98\x80 \xE4\xBD\xA0</font>" + deep +
                  "</td><td><img width='99999999px' height='9e99px' src='s'/></td><td>" + nested +
                  "</td></tr></table>")
                     .c_str());
  ASSERT_EQ(table_.GetCellCount(), 3);
  const QString text = table_.GetCell(0)->document()->toPlainText();
  // The four-byte character becomes two UTF-16 units in a QString, so both it and the text after
  // it must come through the conversion whole.
  EXPECT_TRUE(text.startsWith(QString::fromUtf8("kept \xF0\x9F\x98\x80 \xE4\xBD\xA0")));
  const ui::AicData picture = Pictures(*table_.GetCell(1)).at(0);
  // Both lengths are cut to 16384. 9e99 is far beyond what an int can hold, so the limit has to be
  // applied before the number is turned into one.
  EXPECT_EQ(picture.width, 16384);
  EXPECT_EQ(picture.height, 16384);
}

TEST_F(TableCtrlTest, APictureThatFinishesLoadingRaisesTheHeightChangeOnce) {
  // Static, because the process-wide downloader is handed its address and may outlive this test.
  static jwbase::HttpKeeper keeper("", 0);
  jwbase::GetCachedImageDownloader().UseKeeperForTesting(&keeper);
  testing_support::HttpTestServer server;
  QImage image(120, 90, QImage::Format_ARGB32);
  image.fill(Qt::blue);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  testing_support::HttpTestResponse png;
  png.body = bytes.toStdString();
  // The delay lets the height be read below while the picture is still on its way; an instant
  // answer could make both heights equal.
  png.delay = 50ms;
  server.Serve("/p.png", png);

  int changes = 0;
  // Counts the reports, so a table that announced one loaded picture twice would fail the check
  // for exactly one.
  table_.WhenHeightChanged = [&] { ++changes; };
  table_.SetLayoutSize(435, 20);
  table_.resize(435, 20);
  table_.show();
  table_.SetHtml(("<table><tr><td>text<br/><img width='120px' src='" + server.Url("/p.png") +
                  "'/></td></tr></table>")
                     .c_str());
  const int before = table_.GetStdSize().height();
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return changes > 0; }, 5s));
  EXPECT_EQ(changes, 1);
  EXPECT_NE(table_.GetStdSize().height(), before);
  // The markup names only the width of 120, which is the image's own, so the height of 90 comes
  // from the loaded image. At least 10 more pixels are for the text line.
  EXPECT_GE(table_.GetStdSize().height(), 90 + 10);  // the picture under a line of text
  // The widget was resized to a height of 20, so equality shows that it followed its new content
  // by itself.
  EXPECT_EQ(table_.height(), table_.GetStdSize().height());
}

// A cell is a plain widget that paints its text: links, selection, copying and its pictures
// must work on it as in any text view.
TEST_F(TableCtrlTest, ACellReportsLinksSelectsAndCopiesItsTextAndHostsItsPictures) {
  table_.SetLayoutSize(435, 20);
  table_.resize(435, 20);
  table_.SetHtml(
      "<table><tr><td><a href='http://www.social.example/profile.do?id=7'>Emma</a> went to the "
      "sea<br/><img width='40px' height='30px' src='http://a.example/p.png'/></td></tr></table>");
  table_.show();
  ASSERT_EQ(table_.GetCellCount(), 1);
  TdCtrl& cell = *table_.GetCell(0);
  std::vector<std::string> links;
  cell.WhenLink = [&](const std::string& link) { links.push_back(link); };

  // The picture is the cell's own child, placed over its object under the line of text.
  auto* picture = cell.findChild<ctrls::AsyncImageCtrl*>();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->parentWidget(), &cell);
  // A child's geometry is in its parent's coordinates, which is why it is compared with rect() and
  // not with the cell's geometry.
  EXPECT_TRUE(cell.rect().contains(picture->geometry())) << picture->geometry().x();
  EXPECT_GT(picture->y(), 10);

  const QTextCursor name = cell.document()->find(QStringLiteral("Emma"));
  const QRect line = cell.document()->documentLayout()->blockBoundingRect(name.block()).toRect();
  // The line break keeps text and picture in one block, so the rectangle covers both. A quarter of
  // the way down is still in the text: with a block of about 44 pixels that is 11, above the 30
  // pixel picture.
  const QPoint on_link(line.left() + 12, line.top() + line.height() / 4);
  const QPoint on_text(line.right() - 10, line.top() + line.height() / 4);

  struct Case {
    const char* what;
    QPoint from;
    QPoint to;
    size_t links;
  };
  // The expected number is the running total, as the list is not cleared between cases. The first
  // click brings it to 1; the drag that starts on the link and the click beside it must leave it
  // there.
  for (const Case& c : {Case{"a click on the link", on_link, on_link, 1},
                        Case{"a drag from the link", on_link, on_text, 1},
                        Case{"a click beside it", on_text, on_text, 1}}) {
    QTest::mousePress(&cell, Qt::LeftButton, {}, c.from);
    QTest::mouseMove(&cell, c.to);
    QTest::mouseRelease(&cell, Qt::LeftButton, {}, c.to);
    EXPECT_EQ(links.size(), c.links) << c.what;
  }
  EXPECT_EQ(links.front(), "http://www.social.example/profile.do?id=7");

  // A drag selects; the copy holds the text and the picture as its text form.
  QTest::mousePress(&cell, Qt::LeftButton, {}, QPoint(1, 1));
  // Dragging from one corner to the opposite one takes in the whole content, the picture included.
  QTest::mouseMove(&cell, QPoint(cell.width() - 2, cell.height() - 2));
  QTest::mouseRelease(&cell, Qt::LeftButton, {}, QPoint(cell.width() - 2, cell.height() - 2));
  const QString selected = cell.selected_text();
  // Qt's own selected text marks line breaks with Unicode separators; here the break must arrive
  // as an ordinary newline.
  EXPECT_TRUE(selected.startsWith(QStringLiteral("Emma went to the sea\n")))
      << selected.toStdString();
  EXPECT_TRUE(selected.contains(QStringLiteral("http://a.example/p.png")))
      << selected.toStdString();
  // The key event is handled as a copy by the cell that has the focus, and the clipboard must then
  // hold exactly what selected_text() returned.
  cell.setFocus();
  QTest::keyClick(&cell, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), selected);
}

}  // namespace
