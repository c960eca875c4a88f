// The reader's tables: "{{widths codes cell||cell::codes cell}}" and the legacy "++" form.

#include "ui/qtf_reader.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <set>

namespace ui::qtf {
namespace {

// The bound caps the width list of a "{{" table and the running column index of a "++" table
// alike.
constexpr int kMaxColumns = 256;           // wider tables are cut: no screen shows more
constexpr std::size_t kMaxTableDepth = 8;  // Qt lays nested tables out in time exponential in depth
constexpr int kWidthTotal = 10000;

QTextTableFormat ToQtTableFormat(const TableFormat& table, const std::vector<int>& widths,
                                 Zoom zoom, bool legacy) {
  QTextTableFormat out;
  // Collapsing costs Qt's layout dearly; a table without lines (a layout table) needs none.
  out.setBorderCollapse(table.frame != 0 || table.grid != 0);
  out.setCellSpacing(0);
  out.setCellPadding(0);
  out.setBorder(zoom.Line(table.frame));
  out.setBorderBrush(table.frame_color);
  out.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
  out.setWidth(QTextLength(QTextLength::PercentageLength, 100));
  out.setLeftMargin(zoom.Length(table.left));
  out.setRightMargin(zoom.Length(table.right));
  out.setTopMargin(zoom.Length(table.before));
  out.setBottomMargin(zoom.Length(table.after));
  out.setHeaderRowCount(std::max(0, table.header_rows));
  // A legacy table starts as a single column and grows as its cells arrive, so it has no ratios to
  // set.
  if (!legacy) {
    // Ratios normalised to 10000, the last column taking the rounding remainder.
    long long sum = 0;
    for (const int w : widths) {
      sum += std::max(0, w);
    }
    QList<QTextLength> constraints;
    int given = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
      // Shares are hundredths of a percent: widths 1:2 give 1 * 10000 / 3 = 3333 and then 10000 -
      // 3333 = 6667, that is 33.33% and 66.67%. Negative widths count as 0. When nothing positive
      // is left the columns share equally, which also avoids dividing by zero. The product is
      // taken in long long because a large width times 10000 would not fit an int.
      int share = sum > 0 ? static_cast<int>(std::max(0LL, static_cast<long long>(widths[i])) *
                                             kWidthTotal / sum)
                          : kWidthTotal / static_cast<int>(widths.size());
      if (i + 1 == widths.size()) {
        share = kWidthTotal - given;
      }
      given += share;
      constraints.append(QTextLength(QTextLength::PercentageLength, share / 100.0));
    }
    out.setColumnWidthConstraints(constraints);
  }
  return out;
}

QTextTableCellFormat ToQtCellFormat(const CellFormat& cell, const TableFormat& table, Zoom zoom) {
  QTextTableCellFormat out;
  out.setBackground(cell.paper);
  out.setLeftPadding(zoom.Length(cell.margin[0]));
  out.setTopPadding(zoom.Length(cell.margin[1]));
  out.setRightPadding(zoom.Length(cell.margin[2]));
  out.setBottomPadding(zoom.Length(cell.margin[3]));
  const int grid = zoom.Line(table.grid);
  for (int side = 0; side < 4; ++side) {
    const int own = zoom.Line(cell.border[side]);
    if (own == 0 && grid == 0) {
      continue;
    }
    // The wider line wins, but the cell's colour wins whenever it has a border of its own. With
    // scaled widths of 2 for the border and 4 for the grid, the side is 4 wide in the border
    // colour.
    const qreal width = std::max(own, grid);
    const QBrush brush = own > 0 ? QBrush(cell.border_color) : QBrush(table.grid_color);
    switch (side) {
      case 0:
        out.setLeftBorder(width);
        out.setLeftBorderBrush(brush);
        out.setLeftBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        break;
      case 1:
        out.setTopBorder(width);
        out.setTopBorderBrush(brush);
        out.setTopBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        break;
      case 2:
        out.setRightBorder(width);
        out.setRightBorderBrush(brush);
        out.setRightBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        break;
      default:
        out.setBottomBorder(width);
        out.setBottomBorderBrush(brush);
        out.setBottomBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        break;
    }
  }
  out.setVerticalAlignment(cell.valign == '^'   ? QTextCharFormat::AlignTop
                           : cell.valign == 'v' ? QTextCharFormat::AlignBottom
                                                : QTextCharFormat::AlignMiddle);
  return out;
}

}  // namespace

// Expects pos_ at the two opening characters. Widths and codes are read in full before anything is
// inserted, because the Qt table is created from them and a failure here then leaves the document
// as it was. The table must be in tables_ before its first cell is entered, since the later cell
// and closing steps work on the last element.
void Reader::OpenTableBlock() {
  pos_ += 2;
  if (!tables_.empty() && tables_.back().legacy) {
    Error("{{ in ++ table");
    return;
  }
  if (tables_.size() >= kMaxTableDepth) {
    Error("Tables nested too deeply");
    return;
  }
  // A table without widths has one column of weight 1.
  std::vector<int> widths{AtNumber() ? ReadNumber() : 1};
  while (Peek() == ':') {
    ++pos_;
    const std::optional<int> width = RequireNumber();
    if (!width) {
      return;
    }
    // Widths beyond the limit are still consumed, or their digits would be read as table codes.
    if (widths.size() < kMaxColumns) {
      widths.push_back(*width);
    }
  }
  OpenTable table;
  table.columns = static_cast<int>(widths.size());
  if (!ReadTableCodes(table, /*table_codes=*/true)) {
    return;
  }
  EndParagraphBeforeTable();
  // One row is enough to begin with: EnterCell appends the others as cells reach them.
  table.table =
      cursor_.insertTable(1, table.columns, ToQtTableFormat(table.format, widths, zoom_, false));
  tables_.push_back(table);
  EnterCell(tables_.back());
}

// No codes are read here, so the first cell has the default cell format. The table begins as 1 by
// 1 and EnterCell adds the rows and columns that NextCell moves to.
void Reader::OpenLegacyTable() {
  if (tables_.size() >= kMaxTableDepth) {
    Error("Tables nested too deeply");
    return;
  }
  EndParagraphBeforeTable();
  OpenTable table;
  table.legacy = true;
  table.format.grid = 10;
  table.table = cursor_.insertTable(1, 1, ToQtTableFormat(table.format, {}, zoom_, true));
  tables_.push_back(table);
  EnterCell(tables_.back());
}

void Reader::EndParagraphBeforeTable() {
  // Pending text has to reach the document first, otherwise a paragraph with only unflushed text
  // would look empty below.
  Flush();
  // A block's length includes its separator, so an empty block has length 1.
  if (cursor_.block().length() > 1) {
    EndParagraph();
    return;
  }
  // Qt keeps a block before every table; an empty one must not show as a blank line.
  cursor_.block().setUserState(kFillerBlock);
}

// The side is 0 to 3 for left, top, right and bottom, as the arrays are indexed, and 4 for all of
// them. "l2/10" sets the left border to 2 and the left margin to 10, while "a/0" clears the four
// margins and keeps the borders. The result is false only when a slash has no number after it.
bool Reader::ReadBorderMargin(CellFormat& cell, int side) {
  // "b/m", "b" or "/m": border and/or margin; a missing part is unchanged.
  const bool has_border = AtNumber();
  const int border = has_border ? ReadNumber() : 0;
  std::optional<int> margin;
  if (Peek() == '/') {
    ++pos_;
    margin = RequireNumber();
    if (!margin) {
      return false;
    }
  }
  for (int s = 0; s < 4; ++s) {
    if (side == 4 || side == s) {
      if (has_border) {
        cell.border[s] = border;
      }
      if (margin) {
        cell.margin[s] = *margin;
      }
    }
  }
  return true;
}

// Applies codes one by one to the table's running formats until a space, which is consumed;
// running out of input first is an error. What a cell sets in cell_format stays in force for the
// cells after it. With table_codes false, the table letters match nothing in the second switch and
// end as an invalid format.
bool Reader::ReadTableCodes(OpenTable& table, bool table_codes) {
  CellFormat& cell = table.cell_format;
  TableFormat& format = table.format;
  const auto required = [this](int& target) {
    const std::optional<int> value = RequireNumber();
    if (value) {
      target = *value;
    }
    return value.has_value();
  };
  pending_hspan_ = 0;
  pending_vspan_ = 0;
  while (true) {
    if (AtEnd()) {
      Error("Unexpected end of text in cell format");
      return false;
    }
    const char code = input_[pos_++];
    if (code == ' ') {
      return true;
    }
    // Line breaks and other control bytes may separate codes. Without the cast, bytes from 0x80 up
    // would be negative where char is signed and would be skipped instead of rejected.
    if (static_cast<unsigned char>(code) < 32) {
      continue;
    }
    bool ok = true;
    if (table_codes && std::string_view("<>BAfF_gGh~KP*").find(code) != std::string_view::npos) {
      switch (code) {
        case '<':
          ok = required(format.left);
          break;
        case '>':
          ok = required(format.right);
          break;
        case 'B':
          ok = required(format.before);
          break;
        case 'A':
          ok = required(format.after);
          break;
        case 'f':
          ok = required(format.frame);
          break;
        case 'F':
        case '_':
          format.frame_color = ReadColor();
          break;
        case 'g':
          ok = required(format.grid);
          break;
        case 'G':
          format.grid_color = ReadColor();
          break;
        case 'h':
          format.header_rows = ReadNumber();
          break;
        case '~':
          format.frame = format.grid = 0;
          break;
        case '*':
          // Codes act in order, so "*g4" ends with a grid of 4 but still no frame, borders or
          // margins.
          format.frame = format.grid = 0;
          std::fill(std::begin(cell.border), std::end(cell.border), 0);
          std::fill(std::begin(cell.margin), std::end(cell.margin), 0);
          break;
        default:
          break;  // 'K', 'P': paged output only
      }
    } else {
      switch (code) {
        case '^':
        case '=':
        case 'v':
          cell.valign = code;
          break;
        case 'l':
          ok = ReadBorderMargin(cell, 0);
          break;
        case 't':
          ok = ReadBorderMargin(cell, 1);
          break;
        case 'r':
          ok = ReadBorderMargin(cell, 2);
          break;
        case 'b':
          ok = ReadBorderMargin(cell, 3);
          break;
        case 'k':  // keep on one page; the old reader then reads an 'a' argument too
        case 'a':
          ok = ReadBorderMargin(cell, 4);
          break;
        case 'H':
          ok = required(cell.min_height);
          break;
        case '@':
          cell.paper = ReadColor();
          break;
        case 'R':
          cell.border_color = ReadColor();
          break;
        case '!':
          // This also undoes cell codes given earlier in the same run, but not the pending spans,
          // which are kept outside the cell format.
          cell = CellFormat{};
          break;
        case '-':
          // The number counts the extra columns covered, not the total: "-1" makes a cell two
          // columns wide, as EnterCell adds the cell itself. The row span below works the same
          // way.
          pending_hspan_ = std::max(0, ReadNumber());
          break;
        case '|':
        case '+':
          pending_vspan_ = std::max(0, ReadNumber());
          break;
        case 'o':
        case ';':
          break;
        default:
          Error("Invalid cell format");
          return false;
      }
    }
    // ReadColor returns no success flag, so an error raised while reading an argument is looked
    // for in Failed() too.
    if (!ok || Failed()) {
      return false;
    }
  }
}

// Turns the running position into a grid cell, grows the Qt table to hold it and moves the cursor
// there. In a table of 2 columns, cell 5 is row 2, column 1. The pending spans are used up here.
void Reader::EnterCell(OpenTable& table) {
  QTextTable* qt_table = table.table;
  int row = table.row;
  int column = table.column;
  if (!table.legacy) {
    row = table.cell / table.columns;
    column = table.cell % table.columns;
  }
  if (row >= qt_table->rows()) {
    qt_table->appendRows(row - qt_table->rows() + 1);
  }
  if (column >= qt_table->columns()) {
    qt_table->appendColumns(column - qt_table->columns() + 1);
  }
  // The column span is cut at the right edge: in column 1 of 3, "-5" leaves one extra column. The
  // row span cannot be cut yet, because the number of rows is known only at the end.
  const int hspan = std::min(pending_hspan_, table.columns - 1 - column);
  // Spans are only noted here. The merging waits for FinishTable, so while cells are read each
  // grid position is still a cell of its own, and covered cells must be present in the input to
  // keep the count right.
  if ((hspan > 0 || pending_vspan_ > 0) && !table.legacy) {
    table.spans.push_back(Span{row, column, pending_vspan_ + 1, std::max(0, hspan) + 1});
  }
  pending_hspan_ = 0;
  pending_vspan_ = 0;
  cursor_ = qt_table->cellAt(row, column).firstCursorPosition();
  // The Qt format is a snapshot, so codes read for later cells do not alter this one.
  table.cells.push_back(EnteredCell{row, column, cursor_.position(),
                                    ToQtCellFormat(table.cell_format, table.format, zoom_)});
}

// Ends the current cell and enters the next. The paragraph must end first, while the cursor is
// still in the old cell. The next_row flag matters only to legacy tables; the others wrap by their
// column count. Without read_codes the new cell takes the running format unchanged.
void Reader::NextCell(bool read_codes, bool next_row) {
  if (tables_.empty()) {
    Error("Not in table");
    return;
  }
  OpenTable& table = tables_.back();
  EndParagraph();
  if (read_codes) {
    if (table.legacy) {
      (void)ReadNumber();  // the cell's span weight: column positions come from the rows
    }
    if (!ReadTableCodes(table, /*table_codes=*/false)) {
      return;
    }
  }
  if (table.legacy) {
    if (next_row) {
      ++table.row;
      table.column = 0;
    } else if (table.column + 1 < kMaxColumns) {
      ++table.column;
    }
  } else {
    ++table.cell;
  }
  EnterCell(table);
}

void Reader::FinishTable(OpenTable& table) {
  QTextTable* qt_table = table.table;
  const int rows = qt_table->rows();
  const int columns = qt_table->columns();
  // This has to come before any merging: afterwards cellAt on a covered position returns the
  // spanning cell, whose format would then be overwritten by that of the covered one.
  for (const EnteredCell& entered : table.cells) {
    if (entered.applied) {
      continue;
    }
    QTextTableCell cell = qt_table->cellAt(entered.row, entered.column);
    // Keeps the character format of the cell's first block (the height of an empty line).
    QTextCharFormat merged = cell.firstCursorPosition().block().charFormat();
    merged.merge(entered.format);
    cell.setFormat(merged);
  }
  // Cells under another cell's span are placeholders: their content is dropped, and a span
  // that would overlap one already made is left out.
  std::set<std::pair<int, int>> taken;
  std::vector<Span> spans;
  for (Span span : table.spans) {
    // A row span of 4 starting in the last row is cut to 1 here.
    span.rows = std::min(span.rows, rows - span.row);
    span.columns = std::min(span.columns, columns - span.column);
    bool free = true;
    for (int r = span.row; r < span.row + span.rows && free; ++r) {
      for (int c = span.column; c < span.column + span.columns && free; ++c) {
        free = !taken.count({r, c});
      }
    }
    if (!free) {
      continue;
    }
    // Positions are claimed only once the whole span is known to be free, so a rejected span
    // blocks no later one. After a 2 by 2 span at (0, 0), one starting at (1, 1) is dropped
    // entirely and its cells stay separate.
    for (int r = span.row; r < span.row + span.rows; ++r) {
      for (int c = span.column; c < span.column + span.columns; ++c) {
        taken.insert({r, c});
      }
    }
    spans.push_back(span);
  }
  for (const Span& span : spans) {
    for (int r = span.row; r < span.row + span.rows; ++r) {
      for (int c = span.column; c < span.column + span.columns; ++c) {
        if (r == span.row && c == span.column) {
          continue;
        }
        // Qt carries the text of merged cells into the resulting cell, so covered cells are
        // emptied beforehand. The selection runs between the cell's first and last cursor
        // positions and leaves its boundaries in place.
        const QTextTableCell cell = qt_table->cellAt(r, c);
        QTextCursor clear = cell.firstCursorPosition();
        clear.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        clear.removeSelectedText();
      }
    }
  }
  for (const Span& span : spans) {
    qt_table->mergeCells(span.row, span.column, span.rows, span.columns);
  }
}

// Needs an open table. The last cell's paragraph ends while the cursor is still inside it, and the
// formats and spans follow once all the rows exist.
void Reader::CloseTable() {
  // A copy, because the table pointer is still needed after the element is popped.
  OpenTable table = tables_.back();
  EndParagraph();
  FinishTable(table);
  tables_.pop_back();
  // One past the table's last position is the block Qt keeps after it, so what follows is written
  // outside the table; for a nested table that is still inside the outer cell.
  cursor_.setPosition(table.table->lastPosition() + 1);
  cursor_.block().setUserState(kFillerBlock);  // until something is written into it
  after_table_ = true;
}

}  // namespace ui::qtf
