#pragma once

// The QTF reader: one pass over the bytes, building a QTextDocument through a cursor.
// Internal to src/ui; ParseQtf (qtf.h) is its entry point. UI thread.

#include "ui/qtf.h"
#include "ui/qtf_format.h"
#include "ui/zoom.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextTableCellFormat>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QTextDocument;
class QTextList;
class QTextTable;

namespace ui::qtf {

// A table's running cell format (§ cell codes), in dots.
struct CellFormat {
  char valign = '=';
  int border[4] = {0, 0, 0, 0};  // left, top, right, bottom
  int margin[4] = {25, 15, 25, 15};
  int min_height = 0;
  QColor paper{255, 255, 255};
  QColor border_color{0, 0, 0};
};

struct TableFormat {
  int left = 0;
  int right = 0;
  int before = 0;
  int after = 0;
  int frame = 10;
  QColor frame_color{0, 0, 0};
  int grid = 4;
  QColor grid_color{0, 0, 0};
  int header_rows = 0;
};

struct Span {
  int row = 0;
  int column = 0;
  int rows = 1;
  int columns = 1;
};

// Qt keeps a cell's format in its first block's character format, which the cell's first
// paragraph sets; so the cell's format is applied with that paragraph's, when it ends. A cell
// whose first block holds no paragraph (it starts with a table) gets it when the table ends.
struct EnteredCell {
  int row = 0;
  int column = 0;
  int first_block = 0;  // its position: writing into the cell moves nothing before it
  QTextTableCellFormat format;
  bool applied = false;
};

struct OpenTable {
  QTextTable* table = nullptr;
  bool legacy = false;
  int columns = 1;
  int cell = 0;  // index of the cell being read (row-major)
  int row = 0;   // legacy tables: current row and column
  int column = 0;
  TableFormat format;
  CellFormat cell_format;
  std::vector<Span> spans;
  std::vector<EnteredCell> cells;  // in the order entered
};

class Reader {
 public:
  // Block states: Qt keeps a block before and after every table; one that gets no content of
  // its own is a filler and is laid out with no height.
  static constexpr int kFillerBlock = 0x51;
  static constexpr int kContentBlock = -1;  // Qt's default state

  Reader(std::string_view input, QTextDocument& doc, Zoom zoom);
  QtfReadResult Run();

 private:
  // Input.
  [[nodiscard]] bool AtEnd() const { return pos_ >= input_.size(); }
  [[nodiscard]] unsigned char Peek(std::size_t ahead = 0) const;
  [[nodiscard]] bool Next(std::string_view pair) const;
  [[nodiscard]] bool AtNumber() const;
  int ReadNumber();                                    // "takes a number": none reads as 0
  std::optional<int> RequireNumber();                  // "requires a number": error when none
  std::optional<std::string> ReadDelimited(char end);  // with "`" escapes; error at the end
  QColor ReadColor();

  // Errors (§14): the first one stops the reader.
  void Error(const std::string& message);
  [[nodiscard]] bool Failed() const { return failed_; }

  // Text and paragraphs.
  void ReadTextRun();
  void ReadRawText();
  void ReadUnicodeHex();
  void Append(char32_t code);
  void Flush();
  void RecordParagraphFormat() { para_format_ = format_; }
  void EndParagraph();    // applies the recorded format to the current block, no new block
  void BreakParagraph();  // "&": ends the paragraph and starts the next
  void ApplyList(const Format& format);
  [[nodiscard]] const QTextCharFormat& CurrentCharFormat();
  // Qt formats are costly to build and compare; a text uses few distinct ones.
  [[nodiscard]] const QTextCharFormat& QtFormat(const CharFormat& format);
  [[nodiscard]] const QTextBlockFormat& QtFormat(const ParaFormat& format);
  void FormatChanged() { char_format_cache_ = nullptr; }

  // Format blocks and codes.
  void OpenBlock();
  void CloseBlock();
  void ReadCodes();
  bool ReadCharCode(char code);
  bool ReadParaCode(char code);
  void ReadTabStop();
  void ApplyStyle();
  void ReadStyleDefinition();
  void ReadField();

  // Objects.
  void ReadObject();
  QByteArray ReadObjectData();

  // Tables.
  void OpenTableBlock();
  void OpenLegacyTable();
  void EndParagraphBeforeTable();
  void CloseTable();
  void NextCell(bool read_codes, bool next_row);
  bool ReadTableCodes(OpenTable& table, bool table_codes);
  bool ReadBorderMargin(CellFormat& cell, int side);
  void EnterCell(OpenTable& table);
  void FinishTable(OpenTable& table);
  void CollapseFillers();

  std::string_view input_;
  std::size_t pos_ = 0;
  QTextDocument& doc_;
  QTextCursor cursor_;
  Zoom zoom_;

  Format format_;
  std::vector<Format> stack_;
  Format para_format_;
  const QTextCharFormat* char_format_cache_ = nullptr;  // an element of char_formats_
  std::unordered_map<CharFormat, QTextCharFormat, QtFormatHash, SameQtFormat> char_formats_;
  std::unordered_map<ParaFormat, QTextBlockFormat, QtFormatHash, SameQtFormat> block_formats_;
  QString pending_;
  bool after_table_ = false;
  bool has_objects_ = false;
  int pending_hspan_ = 0;  // spans of the next cell: they apply to one cell only
  int pending_vspan_ = 0;

  std::map<int, Format> styles_;
  std::map<std::string, int> style_numbers_;
  std::map<std::string, QPointer<QTextList>> lists_;  // Qt drops a list left empty
  std::vector<OpenTable> tables_;

  bool failed_ = false;
  std::string error_;
};

}  // namespace ui::qtf
