/*
 * Reads QTF in one pass from left to right and builds a QTextDocument through cursor_. Run looks
 * at the next bytes, calls the handler for the markup they start and treats the rest as text.
 * Append collects characters in pending_ and Flush inserts them in the current character format,
 * so text must be flushed before format_ changes. A paragraph gets its block format and list at
 * its end, in EndParagraph, from para_format_. The first error stops the loop, and its message is
 * written after what was read so far.
 */
#include "ui/qtf_reader.h"

#include "ui/rich_object.h"
#include "ui/utf16.h"

#include <QFont>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <cstring>

namespace ui::qtf {
namespace {

constexpr char kRaw = '\1';
// Numbers saturate here, so that sums of two lengths cannot overflow; no real length is near.
constexpr long long kMaxNumber = 100000000;
constexpr int kErrorHeight = 84;           // dots
constexpr std::size_t kErrorContext = 20;  // characters of input shown after the message

// Tells which bytes may continue a text run without a look at Run's markup tests, so no character
// that starts markup may be added. The ASCII ones are those QtfEncode writes without an escape,
// its lone colon aside. strchr would also find a 0 byte, but the constructor cuts the input there
// and ReadTextRun tests AtEnd first.
bool IsRunByte(unsigned char c) {
  return c >= 128 || std::isalnum(c) || c == ' ' || std::strchr(".,;!?%()/<>#", c) != nullptr;
}

}  // namespace

Reader::Reader(std::string_view input, QTextDocument& doc, Zoom zoom)
    : input_(input.substr(0, input.find('\0'))),  // byte 0 ends the input
      doc_(doc),
      cursor_(&doc),
      zoom_(zoom) {
  // Gives EndParagraph a format even when the input holds nothing that records one.
  para_format_ = format_;
}

// Returns 0 past the end. As input_ holds no 0 byte, that value cannot be mistaken for input, and
// callers can test Peek without testing AtEnd. The unsigned type also keeps bytes from 128 up
// valid for std::isdigit and its kin.
unsigned char Reader::Peek(std::size_t ahead) const {
  return pos_ + ahead < input_.size() ? static_cast<unsigned char>(input_[pos_ + ahead]) : 0;
}

// Near the end substr is shorter than the pair and the comparison fails. substr throws when pos_
// is beyond the size, so handlers may move pos_ up to the end but not past it.
bool Reader::Next(std::string_view pair) const { return input_.substr(pos_, pair.size()) == pair; }

bool Reader::AtNumber() const {
  return std::isdigit(Peek()) || (Peek() == '-' && std::isdigit(Peek(1)));
}

// Without a number it returns 0 and consumes nothing. "-25x" gives -25 and stops at the 'x'.
// Digits after the limit are still consumed, and the largest step, 100000000 * 10 + 9, fits a long
// long.
int Reader::ReadNumber() {
  if (!AtNumber()) {
    return 0;
  }
  const bool negative = Peek() == '-';
  if (negative) {
    ++pos_;
  }
  long long value = 0;
  while (std::isdigit(Peek())) {
    value = std::min<long long>(value * 10 + (Peek() - '0'), kMaxNumber);
    ++pos_;
  }
  return static_cast<int>(negative ? -value : value);
}

// For places where a missing number must not pass as 0. On failure pos_ stays, so the error shows
// the offending text.
std::optional<int> Reader::RequireNumber() {
  if (!AtNumber()) {
    Error("Expected number");
    return std::nullopt;
  }
  return ReadNumber();
}

// Consumes the end character but does not return it. A grave accent takes the next character
// literally: "a`;b;" read up to ';' gives "a;b". Without an end character the text read is lost
// and the whole input is consumed.
std::optional<std::string> Reader::ReadDelimited(char end) {
  std::string text;
  while (!AtEnd()) {
    char c = input_[pos_++];
    if (c == end) {
      return text;
    }
    if (c == '`') {
      if (AtEnd()) {
        break;
      }
      c = input_[pos_++];
    }
    text.push_back(c);
  }
  Error("Unexpected end of text");
  return std::nullopt;
}

// Accepts a letter or digit, "(grey)" or "(r.g.b)": "(64)" is (64, 64, 64) and "(255.128.0)" is
// orange. Components keep their low eight bits, so 300 becomes 44. Blue may be left out and is
// then 0. Any other character is consumed and gives dark red.
QColor Reader::ReadColor() {
  if (AtEnd()) {
    Error("Unexpected end of text");
    return QColor();
  }
  const char c = input_[pos_];
  if (std::isalnum(static_cast<unsigned char>(c))) {
    ++pos_;
    const std::optional<QColor> color = LetterColor(c);
    // The alpha of 0 is how the paper code in ReadCharCode recognises transparent.
    return color ? *color : QColor(Qt::transparent);
  }
  if (c != '(') {
    ++pos_;
    return QColor(128, 0, 0);
  }
  ++pos_;
  const int r = ReadNumber() & 0xFF;
  if (Peek() == ')') {
    ++pos_;
    return QColor(r, r, r);
  }
  int g = 0;
  int b = 0;
  if (Peek() == '.') {
    ++pos_;
    g = ReadNumber() & 0xFF;
    if (Peek() == '.') {
      ++pos_;
      b = ReadNumber() & 0xFF;
    }
    if (Peek() == ')') {
      ++pos_;
    }
  }
  return QColor(r, g, b);
}

// Keeps the first message, since later ones are mostly its consequences. pos_ is not touched; Run
// prints the input from there as context.
void Reader::Error(const std::string& message) {
  if (failed_) {
    return;
  }
  failed_ = true;
  error_ = message;
}

// The pointer refers to an element of char_formats_, and null means it has to be looked up again.
// After a change of format_ a stale pointer would insert text in the old format.
const QTextCharFormat& Reader::CurrentCharFormat() {
  if (char_format_cache_ == nullptr) {
    char_format_cache_ = &QtFormat(format_.chr);
  }
  return *char_format_cache_;
}

// The map's elements stay where they are when it grows, so the references stay valid.
const QTextCharFormat& Reader::QtFormat(const CharFormat& format) {
  const auto found = char_formats_.find(format);
  if (found != char_formats_.end()) {
    return found->second;
  }
  QTextCharFormat qt_format;
  if (format.link.empty()) {
    qt_format = ToQtCharFormat(format, zoom_);
  } else {
    // Every link has a target of its own; the rest of its format is shared with other text.
    CharFormat unlinked = format;
    unlinked.link.clear();
    // Recurses once at most, because the copy has no link. The result is copied before AddLink
    // changes it, so the shared entry without the link stays as it is.
    qt_format = QtFormat(unlinked);
    AddLink(format, qt_format);
  }
  return char_formats_.emplace(format, std::move(qt_format)).first->second;
}

const QTextBlockFormat& Reader::QtFormat(const ParaFormat& format) {
  const auto found = block_formats_.find(format);
  if (found != block_formats_.end()) {
    return found->second;
  }
  return block_formats_.emplace(format, ToQtBlockFormat(format, zoom_)).first->second;
}

// pending_ holds UTF-16, so a code from 0x10000 up becomes two units: U+1F600 is stored as D83D
// DE00.
void Reader::Append(char32_t code) {
  if (code < 32 && code != '\t') {
    return;  // characters below 32 produced by decoding are dropped
  }
  if (code >= 0x10000) {
    pending_ += QChar(QChar::highSurrogate(code));
    pending_ += QChar(QChar::lowSurrogate(code));
  } else {
    pending_ += QChar(static_cast<char16_t>(code));
  }
}

// With nothing pending it returns before touching any state: an empty block is not marked as
// content, and after_table_ stays set for BreakParagraph.
void Reader::Flush() {
  if (pending_.isEmpty()) {
    return;
  }
  cursor_.insertText(pending_, CurrentCharFormat());
  cursor_.block().setUserState(kContentBlock);
  pending_.clear();
  after_table_ = false;
}

// Runs after setBlockFormat in EndParagraph, because Qt stores a block's list in its block format
// and a later setBlockFormat would take the block out again. Paragraphs with the same key share
// one list, so numbering goes on across other paragraphs in between.
void Reader::ApplyList(const Format& format) {
  const ParaFormat& para = format.para;
  if (para.numbering.empty() && (para.bullet == Bullet::kNone || para.bullet == Bullet::kText)) {
    return;  // no list: no bullet, or a text bullet (the text is the bullet)
  }
  QTextListFormat list_format;
  std::string key;
  if (!para.numbering.empty()) {
    // The last level in use decides the style: "1a" numbers with lower-case letters, and so does
    // "-a-".
    const std::size_t level = para.numbering.find_last_not_of('-');
    const char style = level == std::string::npos ? '1' : para.numbering[level];
    switch (style) {
      case 'a':
        list_format.setStyle(QTextListFormat::ListLowerAlpha);
        break;
      case 'A':
        list_format.setStyle(QTextListFormat::ListUpperAlpha);
        break;
      case 'i':
        list_format.setStyle(QTextListFormat::ListLowerRoman);
        break;
      case 'I':
        list_format.setStyle(QTextListFormat::ListUpperRoman);
        break;
      default:
        list_format.setStyle(QTextListFormat::ListDecimal);
        break;
    }
    list_format.setNumberPrefix(QString::fromStdString(para.before_number));
    list_format.setNumberSuffix(QString::fromStdString(para.after_number));
    // The byte 1 between the parts keeps the texts apart: "a" before and "b" after the number must
    // not share a list with "ab" before and nothing after. The leading 'N' or 'O' separates
    // numbers from bullets.
    key.append("N")
        .append(para.numbering)
        .append(1, '\1')
        .append(para.before_number)
        .append(1, '\1')
        .append(para.after_number);
  } else {
    switch (para.bullet) {
      case Bullet::kRound:
        list_format.setStyle(QTextListFormat::ListDisc);
        break;
      case Bullet::kRoundWhite:
        list_format.setStyle(QTextListFormat::ListCircle);
        break;
      default:  // the two boxes
        list_format.setStyle(QTextListFormat::ListSquare);
        break;
    }
    key.append("O").append(std::to_string(static_cast<int>(para.bullet)));
  }
  list_format.setIndent(0);  // the paragraph's own margins place the text
  auto found = lists_.find(key);
  // A restart also replaces the stored list, so later paragraphs with the same key but no restart
  // continue the new numbering.
  if (found == lists_.end() || found->second.isNull() || para.restart_numbering) {
    lists_[key] = cursor_.createList(list_format);  // joins the block to the new list
  } else {
    found->second->add(cursor_.block());
  }
}

// Finishes the block the cursor is in without starting another. The text goes in first; then the
// formats are set, each only when it differs, which saves work on runs of similar paragraphs.
void Reader::EndParagraph() {
  Flush();
  const QTextBlockFormat& block_format = QtFormat(para_format_.para);
  if (cursor_.blockFormat() != block_format) {
    cursor_.setBlockFormat(block_format);
  }
  const QTextCharFormat& block_chars = QtFormat(para_format_.chr);  // the height of an empty line
  if (!tables_.empty() && cursor_.block().position() == tables_.back().cells.back().first_block) {
    EnteredCell& cell = tables_.back().cells.back();
    // In Qt the first block of a table cell carries the cell's own format in its character format.
    // The cell's properties are merged over the paragraph's here, since setting the paragraph's
    // alone would erase them.
    QTextCharFormat cell_chars = block_chars;
    cell_chars.merge(cell.format);
    cursor_.setBlockCharFormat(cell_chars);
    cell.applied = true;
  } else if (cursor_.blockCharFormat() != block_chars) {
    cursor_.setBlockCharFormat(block_chars);
  }
  ApplyList(para_format_);
}

void Reader::BreakParagraph() {
  RecordParagraphFormat();
  // An empty block has length 1, its separator. pending_ is tested as well, because text waiting
  // there is not in the document yet.
  if (after_table_ && pending_.isEmpty() && cursor_.block().length() <= 1) {
    return;  // "&" right after a table adds no empty paragraph
  }
  EndParagraph();
  cursor_.block().setUserState(kContentBlock);  // an explicit paragraph, even when empty
  // The new paragraph starts with this one's empty-line format: most paragraphs share it, and
  // changing a block's format once it is there costs more than the whole paragraph's text.
  cursor_.insertBlock(cursor_.blockFormat(), QtFormat(para_format_.chr));
}

// Shrinks the blocks still marked as fillers, and still empty, to no line height and a one-pixel
// font. Blocks that got text or an explicit paragraph were marked kContentBlock and keep their
// height. Run calls this after the last EndParagraph, which would otherwise set normal formats
// over the collapsed ones.
void Reader::CollapseFillers() {
  QTextBlockFormat filler;
  filler.setLineHeight(0, QTextBlockFormat::FixedHeight);
  QTextCharFormat tiny;
  QFont tiny_font;
  tiny_font.setPixelSize(1);
  tiny.setFont(tiny_font, QTextCharFormat::FontPropertiesSpecifiedOnly);
  for (QTextBlock block = doc_.begin(); block.isValid(); block = block.next()) {
    if (block.userState() == kFillerBlock && block.length() <= 1) {
      QTextCursor at(block);
      at.setBlockFormat(filler);
      at.mergeBlockCharFormat(tiny);  // a cell's first block holds the cell's format
      block.setUserState(kContentBlock);
    }
  }
}

void Reader::ReadTextRun() {
  RecordParagraphFormat();
  bool first = true;
  // The first byte is taken whatever it is, since Run has already ruled out markup or seen an
  // escape. Without that a lone '-' would never be consumed and Run would loop forever. "a-b" is
  // read as the runs "a" and "-b".
  while (!AtEnd() && (first || IsRunByte(Peek()))) {
    first = false;
    const auto c = Peek();
    if (c < 0x80) {
      ++pos_;
      Append(c);
      continue;
    }
    const std::optional<char32_t> code = DecodeUtf8(input_, pos_);
    if (!code) {
      Error("Invalid UTF-8 sequence");
      return;
    }
    Append(*code);
  }
}

// Nothing between two bytes 1 is markup, escapes included; without a closing one the raw text runs
// to the end of the input. Each line feed ends a paragraph, so two in a row leave an empty one,
// even after a table, where BreakParagraph would add none.
void Reader::ReadRawText() {
  RecordParagraphFormat();
  ++pos_;  // the opening byte 1
  const std::size_t end = std::min(input_.find(kRaw, pos_), input_.size());
  const std::u16string text = Utf8ToWide(input_.substr(pos_, end - pos_));
  pos_ = std::min(end + 1, input_.size());
  for (const char16_t unit : text) {
    if (unit == '\n') {
      EndParagraph();
      cursor_.block().setUserState(kContentBlock);
      cursor_.insertBlock();
    } else if (unit >= 32 || unit == '\t') {
      pending_ += QChar(unit);
    }
  }
}

void Reader::ReadUnicodeHex() {
  RecordParagraphFormat();
  pos_ += 2;
  uint32_t code = 0;
  while (std::isxdigit(Peek())) {
    const char c = static_cast<char>(std::tolower(Peek()));
    // "@$20AC;" goes through 0x2, 0x20 and 0x20A to 0x20AC. The value sticks at 0x110000, just
    // above the last code point, so a long row of digits is dropped below and cannot wrap round to
    // a valid character.
    code = std::min<uint32_t>(code * 16 + (std::isdigit(c) ? c - '0' : c - 'a' + 10), 0x110000);
    ++pos_;
  }
  if (Peek() == ';') {
    ++pos_;
  }
  if (code >= 32 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
    Append(code);
  }
}

QtfReadResult Reader::Run() {
  // A null page size keeps Qt from laying the document out while it is built; the one layout
  // comes when the caller's page size is restored (set the width first to lay out once).
  const QSizeF page_size = doc_.pageSize();
  doc_.setPageSize(QSizeF(0, 0));
  // The document's earlier content is discarded, so cursor_ is made anew afterwards.
  doc_.clear();
  doc_.setUndoRedoEnabled(false);
  doc_.setDocumentMargin(0);
  QTextOption option = doc_.defaultTextOption();
  option.setTabStopDistance(std::max(1, zoom_.Length(296)));
  doc_.setDefaultTextOption(option);
  cursor_ = QTextCursor(&doc_);
  cursor_.beginEditBlock();

  // Two-byte marks need both bytes: a single '-', '{', ':' or '@' matches none of them and reaches
  // the last branch as text. Every branch moves pos_ forward or sets an error, which is what ends
  // the loop.
  while (!AtEnd() && !Failed()) {
    const auto c = Peek();
    if (c == '[') {
      OpenBlock();
    } else if (c == ']') {
      CloseBlock();
    } else if (Next("{{")) {
      OpenTableBlock();
    } else if (Next("}}")) {
      pos_ += 2;
      if (tables_.empty()) {
        Error("Not in table");
      } else if (tables_.back().legacy) {
        Error("}} in ++ table");
      } else {
        CloseTable();
      }
    } else if (Next("++")) {
      pos_ += 2;
      // The same mark opens and closes, so the innermost table decides: inside a "{{" table a "++"
      // opens a new one, even when a legacy table lies further out.
      if (!tables_.empty() && tables_.back().legacy) {
        CloseTable();
      } else {
        OpenLegacyTable();
      }
    } else if (Next("||")) {
      pos_ += 2;
      NextCell(/*read_codes=*/false, /*next_row=*/false);
    } else if (Next("--")) {
      pos_ += 2;
      NextCell(/*read_codes=*/false, /*next_row=*/true);
    } else if (Next("::")) {
      pos_ += 2;
      NextCell(/*read_codes=*/true, /*next_row=*/false);
    } else if (Next("^^")) {
      pos_ += 2;  // a page break: on screen only the paragraph ends
      BreakParagraph();
    } else if (Next("@@")) {
      ReadObject();
    } else if (Next("@$")) {
      ReadUnicodeHex();
    } else if (Next("{:")) {
      ReadField();
    } else if (c == '&') {
      ++pos_;
      BreakParagraph();
    } else if (Next("$$")) {
      ReadStyleDefinition();
    } else if (c == '_') {
      ++pos_;
      RecordParagraphFormat();
      Append(0x00A0);
    } else if (Next("-|")) {
      pos_ += 2;
      RecordParagraphFormat();
      Append('\t');
    } else if (c == kRaw) {
      ReadRawText();
    } else {
      // The byte after the escape goes to ReadTextRun, which takes its first byte unconditionally,
      // so "`[" gives a plain '['.
      if (c == '`' || c == '\\') {
        ++pos_;
      }
      if (AtEnd()) {
        break;
      }
      if (Peek() >= 32) {
        ReadTextRun();
      } else {
        // Line feeds and other control bytes in the source are skipped: "a", a line feed and "b"
        // read as "ab".
        ++pos_;
      }
    }
  }

  while (!tables_.empty()) {
    CloseTable();  // unclosed tables end with the text
  }
  Flush();
  if (Failed()) {
    // The error line goes after everything read, outside any table.
    cursor_.movePosition(QTextCursor::End);
    // The count is 1 for a document with one empty paragraph. That paragraph is reused, so an
    // error at the very start leaves no blank line above the message.
    if (doc_.characterCount() > 1 || doc_.rootFrame()->childFrames().size() > 0) {
      cursor_.insertBlock(QTextBlockFormat());
    } else {
      cursor_.setBlockFormat(QTextBlockFormat());
    }
    std::string line = "ERROR: " + error_;
    if (AtEnd()) {
      line += ".";
    } else {
      std::string context;
      std::size_t at = pos_;
      // Counts decoded characters, not bytes, and leaves out control bytes. For "a]bc" the line
      // reads "ERROR: Unmatched ']': bc", as pos_ is already past the bracket.
      for (std::size_t n = 0; n < kErrorContext && at < input_.size();) {
        const auto b = static_cast<unsigned char>(input_[at]);
        if (b < 32) {
          ++at;
          continue;
        }
        const std::size_t start = at;
        if (!DecodeUtf8(input_, at)) {
          ++at;
        }
        context.append(input_.substr(start, at - start));
        ++n;
      }
      line += ": " + context;
    }
    CharFormat error_format;
    error_format.bold = true;
    error_format.underline = true;
    error_format.ink = QColor(128, 0, 0);
    error_format.height = kErrorHeight;
    cursor_.setBlockCharFormat(ToQtCharFormat(error_format, zoom_));
    cursor_.insertText(QString::fromStdU16String(Utf8ToWide(line)),
                       ToQtCharFormat(error_format, zoom_));
  } else {
    // The last paragraph has no '&' after it, so its format and list are applied here.
    EndParagraph();
  }
  CollapseFillers();
  cursor_.endEditBlock();
  if (has_objects_) {
    // Comes before the page size is restored, because the layout that this triggers needs the
    // handler to measure the objects.
    EnsureRichObjectHandler(doc_);
  }
  doc_.setPageSize(page_size);
  return QtfReadResult{!failed_, error_};
}

}  // namespace ui::qtf

namespace ui {

// Replaces the content of doc. On failure doc still holds the text read up to the error, followed
// by the error line.
QtfReadResult ParseQtf(std::string_view qtf, QTextDocument& doc, Zoom zoom) {
  qtf::Reader reader(qtf, doc, zoom);
  return reader.Run();
}

// The result is dropped, so callers of this form see a failure only as the error line in the
// document.
std::unique_ptr<QTextDocument> ParseQtf(std::string_view qtf, Zoom zoom) {
  auto doc = std::make_unique<QTextDocument>();
  ParseQtf(qtf, *doc, zoom);
  return doc;
}

}  // namespace ui
