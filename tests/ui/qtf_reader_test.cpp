/*
 * Feeds short QTF strings to the parser and inspects the QTextDocument it fills: character
 * formats, block texts, paragraph formats, links, tables and error lines. Most tests go through
 * Read, which makes the application exist, parses at zoom 1:1 and hands back the document, so a
 * number written in a code can be compared directly with a Qt pixel value. Table-driven tests loop
 * over rows and name the failing row through SCOPED_TRACE. Malformed input is covered too: one
 * group expects a set message and a visible error paragraph, another expects layouts and fonts
 * that stay within bounds.
 */
#include "qt_test_app.h"
#include "ui/qtf.h"
#include "ui/qtf_properties.h"

#include <QFont>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using ui_test::BlockTexts;
using ui_test::FormatAt;
using ui_test::TopBlocks;

// At zoom 1:1 every length in pixels is the length in dots.
std::unique_ptr<QTextDocument> Read(std::string_view qtf, ui::QtfReadResult* result = nullptr) {
  // Fonts in a QTextDocument need a running QGuiApplication, so the application has to exist
  // before the document is built.
  ui_test::EnsureApp();
  auto doc = std::make_unique<QTextDocument>();
  const ui::QtfReadResult read = ui::ParseQtf(qtf, *doc, ui::kZoomOneToOne);
  // Tests that look just at the document leave out the result; a parse error then shows up as a
  // wrong document and not as a failed check here.
  if (result != nullptr) {
    *result = read;
  }
  return doc;
}

// Asked at each call instead of being kept in a constant, because the application's font can be
// read reliably once EnsureApp has run.
QString Gui() { return QGuiApplication::font().family(); }

// One row of the format test. The trailing members have defaults, so a row that expects neither
// bold nor strikeout nor a certain family can stop after the ink.
struct CharCase {
  const char* qtf;
  const char* probe;  // text whose format is checked
  int height;         // dots
  QColor ink;
  bool bold = false;
  bool strikeout = false;
  const char* family = nullptr;  // nullptr: not checked; "" the GUI font
};

// The character formats of the constructs and literal strings the system writes.
TEST(ParseQtf, GivesTheCharacterFormatsOfTheSystemsStrings) {
  // An unclosed "[" is accepted once a blank has ended its codes, as in "[2@0  is online", where
  // the second blank is already text. Codes run left to right and a later height replaces an
  // earlier one: in "12pt" the 2 wins with 84, in "-150" the final 0 wins with 50. A colour with
  // one number uses it for all three parts, so "@(123)" is 123,123,123, and larger numbers keep
  // their low eight bits: 300 - 256 = 44 and 256 - 256 = 0. Text without a height code is 100 dots
  // high.
  const CharCase cases[] = {
      {"[G1 [+75 \1Click OK, that all of your chats history will be deleted.\1]]", "Click OK", 75,
       QColor(0, 0, 0), false, false, ""},
      {"[2@0  is online", " is online", 84, QColor(0, 0, 0)},
      {"[G1+78A;@(57.90.157) prompt body", "prompt", 78, QColor(57, 90, 157), false, false,
       "Arial"},
      {"[@(57.90.157 no closing parenthesis]", "no closing", 100, QColor(57, 90, 157)},
      {"[!SimSun!@W+75 belongs to album:]", "belongs", 75, QColor(255, 255, 255), false, false, ""},
      {"[!wenquanyi micro-hei! CJK]", "CJK", 100, QColor(0, 0, 0), false, false,
       "WenQuanYi Micro Hei"},
      {"[*2@2 white bold", "white", 84, QColor(255, 255, 255), true},
      {"[@(128)+75 from:", "from:", 75, QColor(128, 128, 128)},
      {"[+80@(123) grey", "grey", 80, QColor(123, 123, 123)},
      {"[G [+68 [@(69.69.69 \1title\1]]", "title", 68, QColor(69, 69, 69), false, false, ""},
      // Commas are no colour syntax: red 51, then ",51,51)" toggles subscript twice.
      {"[@(51,51,51)px6;+78 status", "status", 78, QColor(51, 0, 0)},
      // "px-150": 'p' takes the 'x', '-' strikes out, the digits are heights.
      {"[+78G;px-150;b42@(1.2.3) signature", "signature", 50, QColor(1, 2, 3), false, true},
      {"[12pt Collapse news feed", "Collapse", 84, QColor(0, 0, 0)},
      {"[G [B [+85 [@(57.90.157 not bold", "not bold", 85, QColor(57, 90, 157)},
      {"[* [* twice toggled]]", "twice", 100, QColor(0, 0, 0)},
      {"[+32* heading]", "heading", 32, QColor(0, 0, 0), true},
      {"&[@R Please check your firewall settings", "Please", 100, QColor(255, 0, 0)},
      {"[@(300.256.1) low bits]", "low bits", 100, QColor(44, 0, 1)},
      {"[@# swallowed]", "swallowed", 100, QColor(128, 0, 0)},
      {"[@x other letter]", "other", 100, QColor(255, 255, 255)},
      {"[l200;4 margin then height]", "margin", 134, QColor(0, 0, 0)},
  };
  for (const CharCase& c : cases) {
    SCOPED_TRACE(c.qtf);
    ui::QtfReadResult result;
    const auto doc = Read(c.qtf, &result);
    // A failed expectation here lets the row go on, so the format differences are reported
    // together with the parser's message.
    EXPECT_TRUE(result.ok) << result.error;
    const QTextCharFormat format = FormatAt(*doc, QString::fromUtf8(c.probe));
    // Stops the whole test, later rows included, when no valid format was found for the probe; the
    // document's text is printed to show what was read instead.
    ASSERT_TRUE(format.isValid()) << BlockTexts(*doc).toStdString();
    EXPECT_EQ(format.font().pixelSize(), c.height);
    EXPECT_EQ(format.foreground().color(), c.ink);
    EXPECT_EQ(format.font().bold(), c.bold);
    EXPECT_EQ(format.font().strikeOut(), c.strikeout);
    // Holds for the comma colour row as well, because its two subscript toggles cancel each other
    // out.
    EXPECT_EQ(format.verticalAlignment(), QTextCharFormat::AlignNormal);
    if (c.family != nullptr) {
      // Looks at the first character of the name: an empty string selects the GUI font's family,
      // while a null pointer has skipped the check above.
      const QString want = *c.family ? QString::fromUtf8(c.family) : Gui();
      EXPECT_EQ(format.font().families().value(0), want);
    }
  }
}

TEST(ParseQtf, KeepsTheTextOfEachConstruct) {
  struct TextCase {
    const char* qtf;
    const char* blocks;  // every block's text, joined with '|'
  };
  // Because '|' joins blocks, a trailing '|' stands for an empty last block, and "&&" gives "||",
  // which is three empty blocks. Raw line feeds vanish outside \1 quotes, but inside them a line
  // feed starts a new block and a tab stays a tab. A backquote makes the next character plain
  // text, "_" becomes a no-break space (C2 A0), and "@$263A;" is a hexadecimal code point, while
  // "@$9;" leaves nothing behind.
  const TextCase cases[] = {
      {"[2@0  is online", " is online"},
      {"Hotkey registration failure&reason:", "Hotkey registration failure|reason:"},
      {"[12pt Collapse news feed classifieds, will automatically select & show all news feed.]",
       "Collapse news feed classifieds, will automatically select | show all news feed."},
      {"[+75 [+75 If you close the window, the file transfer will be aborted.&]Whether to close "
       "the window?]",
       "If you close the window, the file transfer will be aborted.|Whether to close the "
       "window?"},
      {"\n\n\n\n[b40 \xE5\x85\x89\xE6\xA0\x87\xE4\xBD\x8D\xE7\xBD\xAE(x)]&",
       "\xE5\x85\x89\xE6\xA0\x87\xE4\xBD\x8D\xE7\xBD\xAE(x)|"},
      {"[^http://a/^ link]_next", "link\xC2\xA0next"},
      {"`[`]`&``\\\\ and `\1 dropped", "[]&`\\ and  dropped"},
      {"raw \1[not] & codes\1 end", "raw [not] & codes end"},
      {"line\1a\nb\tc\1", "linea|b\tc"},
      {"@$263A;@$1F600 x@$9;y", "\xE2\x98\xBA\xF0\x9F\x98\x80 xy"},
      {"smile \xF0\x9F\x98\x80 shown", "smile \xF0\x9F\x98\x80 shown"},
      {"a-|b", "a\tb"},
      {"single - + @ ^ : { } | $ * = ~ ' \" stay", "single - + @ ^ : { } | $ * = ~ ' \" stay"},
      {"a{:page:1:}b", "ab"},
      {"a^^b", "a|b"},
      {"&&", "||"},
      {"[*/+117 $$2,0#07143242482611002448121871408047:title][s2 styled]", "styled"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.qtf);
    ui::QtfReadResult result;
    const auto doc = Read(c.qtf, &result);
    EXPECT_TRUE(result.ok) << result.error;
    // Compares the whole document, so an extra or missing empty block fails as surely as a wrong
    // letter.
    EXPECT_EQ(BlockTexts(*doc), QString::fromUtf8(c.blocks));
  }
}

TEST(ParseQtf, GivesAParagraphTheParagraphCodesInForceAtItsEnd) {
  struct ParaCase {
    const char* qtf;
    int block;
    int before;
    int after;
  };
  // The place of "&" relative to "]" decides. In "[a50 Login failed.&]" the paragraph ends while
  // a50 is in force and gets 50; in "[a50 Login failed.]&next" the bracket has restored 0 before
  // the paragraph ends. Where the input ends without an "&", the codes of the text run count,
  // which is why "[b40 three]" still gives 40.
  const ParaCase cases[] = {
      {"[a50 Login failed.&]", 0, 0, 50},
      {"[a50 Login failed.]&next", 0, 0, 0},  // already closed at the "&"
      {"servers. [b50 &If you forget your password]", 0, 50, 0},
      {"servers. [b50 &If you forget your password]", 1, 50, 0},  // recorded at its text run
      {"[G1 [+75 [a50 Server version is not supported]]]", 0, 0, 50},
      {"[a20+75 T]&rest", 0, 0, 0},
      {"one&two&[b40 three]", 2, 40, 0},
      {"[+78G;b84 Download failed]", 0, 84, 0},
  };
  for (const ParaCase& c : cases) {
    SCOPED_TRACE(c.qtf);
    const auto doc = Read(c.qtf);
    const std::vector<QTextBlock> blocks = TopBlocks(*doc);
    // Guards the index below, since a parse that yields too few blocks would otherwise read past
    // the vector.
    ASSERT_LT(c.block, static_cast<int>(blocks.size()));
    const QTextBlockFormat format = blocks[c.block].blockFormat();
    EXPECT_EQ(format.topMargin(), c.before);
    EXPECT_EQ(format.bottomMargin(), c.after);
  }
}

TEST(ParseQtf, LetsInnerMarginsWin) {
  // The "&" stands inside the inner bracket, so the paragraph ends with r100 in force. The codes
  // the inner bracket does not mention, l50, b20 and height 78, come through from the outer one.
  const auto doc = Read("[@(1.2.3)r50l50b20;+78 [r100 signature&]]");
  const QTextBlockFormat format = TopBlocks(*doc).front().blockFormat();
  EXPECT_EQ(format.leftMargin(), 50);
  EXPECT_EQ(format.rightMargin(), 100);
  EXPECT_EQ(format.topMargin(), 20);
  EXPECT_EQ(FormatAt(*doc, "signature").font().pixelSize(), 78);
}

TEST(ParseQtf, ReadsParagraphLayoutCodes) {
  // Each "&" sits before its "]", so the layout codes are still in force when the paragraph ends.
  // The seventh paragraph has no "&" and is ended by the end of the input, which makes seven
  // blocks and no empty one after them.
  const auto doc = Read(
      "[=l50r100i-20ph centred&][>H10hR right&][# justified&][~300~=.2000~~~=500 tabs&]"
      "[o bullet&][N1an(;m); numbered&][:here: labelled]");
  const std::vector<QTextBlock> blocks = TopBlocks(*doc);
  // The fixed indexes below depend on this count, so a mismatch has to end the test.
  ASSERT_EQ(blocks.size(), 7u);
  const QTextBlockFormat centred = blocks[0].blockFormat();
  // Qt keeps horizontal and vertical alignment in one flag set, so the bit is tested and not the
  // whole value.
  EXPECT_TRUE(centred.alignment() & Qt::AlignHCenter);
  EXPECT_EQ(centred.leftMargin(), 50);
  EXPECT_EQ(centred.rightMargin(), 100);
  EXPECT_EQ(centred.textIndent(), -20);
  // Comes from "ph": the 'p' takes the 'h' as its argument, so this 'h' is no ruler colour as it
  // is in "hR" of the next paragraph.
  EXPECT_EQ(centred.lineHeight(), 150);
  const QTextBlockFormat right = blocks[1].blockFormat();
  EXPECT_TRUE(right.alignment() & Qt::AlignRight);
  EXPECT_EQ(right.intProperty(ui::kQtfRulerHeight), 10);
  EXPECT_EQ(right.colorProperty(ui::kQtfRulerColor), QColor(255, 0, 0));
  EXPECT_EQ(right.topMargin(), 10);  // the ruler takes its height in space
  EXPECT_EQ(blocks[2].blockFormat().alignment() & Qt::AlignJustify, Qt::AlignJustify);
  // The codes split as "~300", "~=.2000", "~~" and "~=500": two tab stops, a clear, then one
  // centred stop at 500.
  const QList<QTextOption::Tab> tabs = blocks[3].blockFormat().tabPositions();
  ASSERT_EQ(tabs.size(), 1);  // "~~" cleared the first two
  EXPECT_EQ(tabs[0].position, 500);
  EXPECT_EQ(tabs[0].type, QTextOption::CenterTab);
  // Qt returns a null list for a block that is in none, so the pointer is checked before its
  // format is read.
  ASSERT_NE(blocks[4].textList(), nullptr);
  EXPECT_EQ(blocks[4].textList()->format().style(), QTextListFormat::ListDisc);
  EXPECT_EQ(blocks[4].blockFormat().leftMargin(), 150);  // "o" indents by 150
  ASSERT_NE(blocks[5].textList(), nullptr);
  EXPECT_EQ(blocks[5].textList()->format().style(), QTextListFormat::ListLowerAlpha);
  // The "(" and ")" written in "N1an(;m);" have to arrive as separate prefix and suffix, since Qt
  // itself puts the number between them.
  EXPECT_EQ(blocks[5].textList()->format().numberPrefix(), "(");
  EXPECT_EQ(blocks[5].textList()->format().numberSuffix(), ")");
  EXPECT_EQ(blocks[6].blockFormat().property(ui::kQtfLabel).toString(), "here");
}

TEST(ParseQtf, ReadsCharacterToggles) {
  // Every group closes before the next opens, so no toggle carries over, and each word can be
  // probed for its own codes alone.
  const auto doc = Read("[/_ iu][d dashed][`c sup][, sub][T plain][$(1.2.3) paper][$n none]");
  EXPECT_TRUE(FormatAt(*doc, "iu").font().italic());
  EXPECT_EQ(FormatAt(*doc, "iu").underlineStyle(), QTextCharFormat::SingleUnderline);
  EXPECT_EQ(FormatAt(*doc, "dashed").underlineStyle(), QTextCharFormat::DashUnderline);
  EXPECT_EQ(FormatAt(*doc, "sup").verticalAlignment(), QTextCharFormat::AlignSuperScript);
  EXPECT_EQ(FormatAt(*doc, "sup").font().capitalization(), QFont::SmallCaps);
  EXPECT_EQ(FormatAt(*doc, "sub").verticalAlignment(), QTextCharFormat::AlignSubScript);
  // The style strategy is a set of flags, so the antialiasing bit is masked out before the
  // comparison.
  EXPECT_EQ(FormatAt(*doc, "plain").font().styleStrategy() & QFont::NoAntialias,
            QFont::NoAntialias);
  EXPECT_EQ(FormatAt(*doc, "paper").background().color(), QColor(1, 2, 3));
  // "$n" has to leave no brush at all; a white background would look alike on white paper but
  // would cover another colour beneath.
  EXPECT_EQ(FormatAt(*doc, "none").background().style(), Qt::NoBrush);
}

TEST(ParseQtf, MakesLinksAnchorsWithTheirTargetExactly) {
  // A target runs from '^' to the next '^' and is kept byte for byte: the blank in "id=1 2" does
  // not end the codes, and a target of a single blank is still a link. The empty target in "[^^
  // unlinked]" switches off the link inherited from the bracket around it.
  const auto doc = Read(
      "[G1 [* [+75 [^http://x/notes?id=1 2^ \1Title\1]]]]_ [2@5*^ ^ Name] [*^jw://refresh^ "
      "click refresh [^^ unlinked]]");
  const QTextCharFormat title = FormatAt(*doc, "Title");
  EXPECT_TRUE(title.isAnchor());
  EXPECT_EQ(title.anchorHref(), "http://x/notes?id=1 2");
  // No code around the title names a colour or an underline, so both come from the link itself.
  EXPECT_EQ(title.foreground().color(), QColor(0, 0, 255));
  EXPECT_EQ(title.underlineStyle(), QTextCharFormat::SingleUnderline);
  EXPECT_EQ(FormatAt(*doc, "Name").anchorHref(), " ");
  EXPECT_EQ(FormatAt(*doc, "click").anchorHref(), "jw://refresh");
  EXPECT_FALSE(FormatAt(*doc, "unlinked").isAnchor());
}

TEST(ParseQtf, StopsAtTheFirstErrorWithAVisibleErrorLine) {
  struct ErrorCase {
    const char* qtf;
    const char* message;
    const char* line;  // the error paragraph
  };
  // Rows without a line check just the start of the error paragraph. Where the line is given, it
  // shows the two endings: a colon with the text left over, as in "ERROR: Not in table: b", or a
  // full stop when nothing is left. "[+75" fails because the text ends within the codes, unlike an
  // unclosed bracket whose codes were ended by a blank.
  const ErrorCase cases[] = {
      {"before]after", "Unmatched ']'", "ERROR: Unmatched ']': after"},
      {"a::b", "Not in table", "ERROR: Not in table: b"},
      {"a||b", "Not in table", nullptr},
      {"a--b", "Not in table", nullptr},
      {"a}}b", "Not in table", nullptr},
      {"[+75", "Unexpected end of text", "ERROR: Unexpected end of text."},
      {"[^no end", "Unexpected end of text", nullptr},
      {"@@PNG:x&1", "Expected number", nullptr},
      {"ok \xF8 bad", "Invalid UTF-8 sequence", nullptr},
      {"ok \xC3", "Invalid UTF-8 sequence", nullptr},
      {"[.99999 x]", "Invalid face number", nullptr},
      {"[ $$1#1234:name]", "Invalid UUID !", nullptr},
      {"{{1 a::Zb}}", "Invalid cell format", nullptr},
      {"{{1 a::", "Unexpected end of text in cell format", nullptr},
      {"{{1:", "Expected number", nullptr},
      {"++ a{{", "{{ in ++ table", nullptr},
      {"++ a}}", "}} in ++ table", nullptr},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.qtf);
    ui::QtfReadResult result;
    const auto doc = Read(c.qtf, &result);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, c.message);
    // Reading stops at the error, so its paragraph has to be the last block of the document,
    // whatever was read before it.
    const QTextBlock last = doc->lastBlock();
    EXPECT_TRUE(last.text().startsWith(QString::fromUtf8("ERROR: ") + c.message))
        << last.text().toStdString();
    if (c.line != nullptr) {
      EXPECT_EQ(last.text(), QString::fromUtf8(c.line));
    }
    // None of the inputs contains the word "ERROR", so this probe can hit nothing but the error
    // paragraph.
    const QTextCharFormat error = FormatAt(*doc, "ERROR");
    EXPECT_TRUE(error.font().bold());
    EXPECT_EQ(error.underlineStyle(), QTextCharFormat::SingleUnderline);
    EXPECT_EQ(error.foreground().color(), QColor(128, 0, 0));
    EXPECT_EQ(error.font().pixelSize(), 84);
  }
  // What was read before the error stays; the rest of the input is ignored.
  const auto doc = Read("kept [* bold]] ignored [* more]");
  // The first "]" closes the bold text and the second one has no partner. What follows is quoted
  // raw, so "[* more]" appears as typed and is not read as codes.
  EXPECT_EQ(BlockTexts(*doc), "kept bold|ERROR: Unmatched ']':  ignored [* more]");
}

TEST(ParseQtf, ShowsTheErrorContextWithoutControlBytes) {
  const auto doc = Read("]\r\nabcdefghijklmnopqrstuvwxyz");
  // The carriage return and line feed are gone and the context is cut short: the twenty letters a
  // to t remain of the twenty-six.
  EXPECT_EQ(doc->lastBlock().text(), "ERROR: Unmatched ']': abcdefghijklmnopqrst");
}

TEST(ParseQtf, SurvivesMalformedAndHugeInputWithBoundedResults) {
  // Builds a table header of 5001 widths, "{{1:1:1...", to go far beyond the number of columns the
  // reader grants.
  const std::string many_columns = "{{" + [] {
    std::string widths = "1";
    for (int i = 0; i < 5000; ++i) {
      widths += ":1";
    }
    return widths;
  }() + " a}}";
  // Opens 200 tables inside one another without closing any, so the nesting limit is hit before
  // the end of the text.
  std::string deep_tables;
  for (int i = 0; i < 200; ++i) {
    deep_tables += "{{1 x";
  }
  // The height 2147483647999 and the margins and sizes like it do not fit in 32 bits, and the
  // spans of 99999 reach far outside their table. The last entry passes its length, 9, because a
  // plain C string would end at the embedded NUL and lose "after".
  const std::string cases[] = {
      "[[[[[[[[ unbalanced",
      "[@( bad colour] and text",
      "[@",
      "@@PNG:10&10`abc",
      "@@PNG:10&10(bm90IGVuZGVk",
      "@@PNG:10&10\xFF\xFF",
      "[+2147483647999 huge] text",
      "[l999999999999r-99999999999 margins]",
      "@@x:999999999999&999999999999 after",
      many_columns,
      deep_tables,
      "{{1:1 a::-99999|99999 b::-5 c}}",
      "{{100000000:1 a:: b}}",
      "{{1:1:1 A1::-2 A2::|1 A3:: B1:: B2:: B3}}",
      "++ a||b--c::3l10 d++ after",
      "@@#123456; address",
      std::string("nul\0after", 9),
  };
  for (const std::string& qtf : cases) {
    // The generated inputs are about 1000 and 10000 characters long, so the trace shows just their
    // start.
    SCOPED_TRACE(qtf.substr(0, 60));
    const auto doc = Read(qtf);
    // A fixed width makes the text wrap, so the size below tests the reader's limits and not the
    // length of a line.
    doc->setTextWidth(400);
    const QSizeF size = doc->size();  // lays it out
    EXPECT_LT(size.height(), 1e6);
    EXPECT_LT(size.width(), 1e6);
    // Walking from block to block also enters table cells, which an iteration over the top level
    // would miss.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        EXPECT_LE(it.fragment().charFormat().font().pixelSize(), 1000);
      }
    }
  }
  EXPECT_EQ(BlockTexts(*Read("[[[[[[[[ unbalanced")), "unbalanced");
  // A NUL ends the text without an error line.
  EXPECT_EQ(BlockTexts(*Read(std::string("nul\0after", 9))), "nul");
  EXPECT_EQ(BlockTexts(*Read("@@#123456; address")), " address");
  const auto wide = Read(many_columns);
  // value(0) yields null when the document has no child frame, and qobject_cast passes null on, so
  // the assertion below covers both a missing table and a frame of another kind.
  const auto* table = qobject_cast<QTextTable*>(wide->rootFrame()->childFrames().value(0));
  ASSERT_NE(table, nullptr);
  // Of the 5001 widths, 256 columns are kept and the table is still built.
  EXPECT_EQ(table->columns(), 256);
  ui::QtfReadResult deep;
  (void)Read(deep_tables, &deep);
  EXPECT_EQ(deep.error, "Tables nested too deeply");
}

// Returns null when the first child frame is missing or no table, so callers assert before use.
// The table belongs to the document and must not outlive it.
QTextTable* FirstTable(const QTextDocument& doc) {
  return qobject_cast<QTextTable*>(doc.rootFrame()->childFrames().value(0));
}

// Selects from the first to the last cursor position of the cell. Qt's selectedText gives
// paragraph breaks as U+2029 and not as a line feed, so an expected text for a cell of several
// paragraphs would have to use that.
QString CellText(QTextTable* table, int row, int column) {
  const QTextTableCell cell = table->cellAt(row, column);
  QTextCursor cursor = cell.firstCursorPosition();
  cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
  return cursor.selectedText();
}

TEST(ParseQtf, ReadsTablesWithTheirWidthsCellsAndSeparators) {
  // Two widths mean two columns, so the four cells fill two rows whichever separator stands
  // between them. After "::" a code section is read up to its blank, and that blank is used up,
  // hence "B2" below but " A2" and " B1".
  const auto doc = Read("before{{1:2 A1|| A2-- B1:: B2}}after");
  QTextTable* table = FirstTable(*doc);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->rows(), 2);
  EXPECT_EQ(table->columns(), 2);
  EXPECT_EQ(CellText(table, 0, 0), "A1");
  EXPECT_EQ(CellText(table, 0, 1), " A2");  // "||" and "--" read no codes
  EXPECT_EQ(CellText(table, 1, 0), " B1");
  EXPECT_EQ(CellText(table, 1, 1), "B2");
  const QList<QTextLength> widths = table->format().columnWidthConstraints();
  ASSERT_EQ(widths.size(), 2);
  // The widths are shares of their sum: 1 of 3 is 33.33 percent and 2 of 3 is 66.67, already
  // rounded to two decimals, as the comparison allows next to no difference.
  EXPECT_DOUBLE_EQ(widths[0].rawValue(), 33.33);
  EXPECT_DOUBLE_EQ(widths[1].rawValue(), 66.67);
  const std::vector<QTextBlock> blocks = TopBlocks(*doc);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].text(), "before");
  EXPECT_EQ(blocks[1].text(), "after");
}

TEST(ParseQtf, ReadsTableAndCellCodes) {
  // The codes after "::" are the next cell's; the cell format runs on from cell to cell.
  const auto doc = Read("{{1:2G4g100F5f50<40 A1::l40/60R6@3 A2::! B1::^@(1.2.3) B2:: C1}}");
  QTextTable* table = FirstTable(*doc);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->format().border(), 50);
  EXPECT_EQ(table->format().borderBrush().color(), QColor(0, 0, 128));
  EXPECT_EQ(table->format().leftMargin(), 40);
  const auto cell = [table](int row, int column) {
    return table->cellAt(row, column).format().toTableCellFormat();
  };
  EXPECT_EQ(cell(0, 0).background().color(), QColor(255, 255, 255));  // white by default
  EXPECT_EQ(cell(0, 0).leftPadding(), 25);
  EXPECT_EQ(cell(0, 0).topPadding(), 15);
  // "l40/60" gives a border of 40 and a padding of 60 on the left side.
  EXPECT_EQ(cell(0, 1).leftPadding(), 60);
  EXPECT_EQ(cell(0, 1).leftBorder(), 100);  // the grid is thicker than the cell's own 40
  EXPECT_EQ(cell(0, 1).background().color(), QColor(128, 0, 0));
  EXPECT_EQ(cell(1, 0).leftPadding(), 25);  // "!" reset the running format
  EXPECT_EQ(cell(1, 0).verticalAlignment(), QTextCharFormat::AlignMiddle);
  EXPECT_EQ(cell(1, 1).verticalAlignment(), QTextCharFormat::AlignTop);
  EXPECT_EQ(cell(1, 1).background().color(), QColor(1, 2, 3));
  // C1 has an empty code section, so it keeps the colour set for B2.
  EXPECT_EQ(cell(2, 0).background().color(), QColor(1, 2, 3));
}

TEST(ParseQtf, ACellThatStartsWithATableKeepsItsOwnFormat) {
  // The codes in the header, "l40/60@3^", belong to the first outer cell, whose content opens with
  // another table before any text. The inner table has its own running cell format, and the outer
  // cell must still get padding 60, the colour and the top alignment.
  const auto doc = Read("{{1:1l40/60@3^ {{1:1 x:: y}}:: z}}");
  QTextTable* table = FirstTable(*doc);
  ASSERT_NE(table, nullptr);
  const QTextTableCellFormat cell = table->cellAt(0, 0).format().toTableCellFormat();
  EXPECT_EQ(cell.leftPadding(), 60);
  EXPECT_EQ(cell.background().color(), QColor(128, 0, 0));
  EXPECT_EQ(cell.verticalAlignment(), QTextCharFormat::AlignTop);
}

TEST(ParseQtf, SpansCellsAndDropsThePlaceholdersContent) {
  // A span counts the additional cells: "|1" makes A1 two rows high and "-1" makes A2 two columns
  // wide. The texts A3 and B1 land on positions already covered, (0, 2) and (1, 0), so they are
  // placeholders that keep the count right, and B2 still reaches (1, 1).
  const auto doc = Read("{{1:1:1|1 A1::-1 A2:: A3:: B1:: B2:: B3}}");
  QTextTable* table = FirstTable(*doc);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->cellAt(0, 0).rowSpan(), 2);
  EXPECT_EQ(table->cellAt(0, 1).columnSpan(), 2);
  EXPECT_EQ(CellText(table, 0, 0), "A1");
  EXPECT_EQ(CellText(table, 0, 1), "A2");
  EXPECT_EQ(CellText(table, 1, 1), "B2");
  EXPECT_EQ(CellText(table, 1, 2), "B3");
  EXPECT_FALSE(doc->toPlainText().contains("A3"));
  EXPECT_FALSE(doc->toPlainText().contains("B1"));
}

TEST(ParseQtf, NestsTablesAndAddsNoParagraphAfterOne) {
  // The first "}}" closes the inner table and the second the outer one. The next "&" is absorbed
  // by the table's end, "after" is closed by its own "&", and the last "&" adds an empty
  // paragraph: filler, "after" and two empty blocks make four.
  const auto doc = Read("{{1:2 A1:: A2:: B1:: {{1:2 a1:: a2:: a3:: a4}}}}&after&&");
  QTextTable* outer = FirstTable(*doc);
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->rows(), 2);
  const QList<QTextFrame*> nested = outer->childFrames();
  ASSERT_EQ(nested.size(), 1);
  auto* inner = qobject_cast<QTextTable*>(nested[0]);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->rows(), 2);
  EXPECT_EQ(CellText(inner, 1, 1), "a4");
  const std::vector<QTextBlock> blocks = TopBlocks(*doc);
  // Qt's block before the table is a filler without height; "&" after "}}" adds nothing.
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[0].blockFormat().lineHeightType(), QTextBlockFormat::FixedHeight);
  EXPECT_EQ(blocks[1].text(), "after");
  EXPECT_EQ(blocks[2].text(), "");
  // An empty paragraph that was really written must keep its line height and not be flattened like
  // the filler.
  EXPECT_NE(blocks[2].blockFormat().lineHeightType(), QTextBlockFormat::FixedHeight);
}

TEST(ParseQtf, ReadsLegacyTablesSoThatCPlusPlusStartsOne) {
  // The first "++" opens the table even directly after a letter, "||" separates cells, "--" starts
  // the next row and the second "++" closes it. No code sections are read, so the cells keep their
  // leading blanks.
  const auto doc = Read("C++ a|| b-- c|| d++ after");
  QTextTable* table = FirstTable(*doc);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->rows(), 2);
  EXPECT_EQ(table->columns(), 2);
  EXPECT_EQ(CellText(table, 1, 1), " d");
  EXPECT_EQ(TopBlocks(*doc).front().text(), "C");
  EXPECT_EQ(TopBlocks(*doc).back().text(), " after");
}

TEST(ParseQtf, ScalesLengthsByTheZoom) {
  // This test needs a zoom other than 1:1 and so bypasses Read, which means it has to start the
  // application itself.
  ui_test::EnsureApp();
  QTextDocument doc;
  // The zoom multiplies by 96 / 600: 75 dots become 12 pixels, 600 become 96 and 100 become 16.
  ui::ParseQtf("[+75l600b100 x]", doc, ui::Zoom{96, 600});
  const QTextCharFormat format = FormatAt(doc, "x");
  EXPECT_EQ(format.font().pixelSize(), 12);
  EXPECT_EQ(doc.begin().blockFormat().leftMargin(), 96);
  EXPECT_EQ(doc.begin().blockFormat().topMargin(), 16);
  ui::ParseQtf("[+68 a][+85 b][1 c]", doc, ui::Zoom{96, 600});
  // Rounds to the nearest pixel: 68 * 96 / 600 = 10.88 gives 11, and 85 * 96 / 600 = 13.6 gives 14
  // below.
  EXPECT_EQ(FormatAt(doc, "a").font().pixelSize(), 11);
  EXPECT_EQ(FormatAt(doc, "b").font().pixelSize(), 14);
  EXPECT_EQ(FormatAt(doc, "c").font().pixelSize(), 11);
}

}  // namespace
