#pragma once

#include "feed/td_ctrl.h"

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace net {
class XmlElement;
}  // namespace net

// One column of a TableCtrl.
struct ColumnSizing {
  // > 0: pixels (recomputed from widthPct at each layout when that is > 0); < 0: a flexible
  // column whose width is the magnitude; 0: not yet computed.
  int width = 0;
  float widthPct = 0;   // fraction of the table's width; 0 = none
  int height = 0;       // the cell's height in pixels
  float heightPct = 0;  // fraction of the content height offered to the cell's content
};

// Story text as one row of cells from the markup the story templates make (an XHTML subset:
// "table", one "tr", its "td"s with text runs, links, pictures, breaks, layers and nested
// tables), or from QTF in one cell. The row's height follows the cells; a top-level table
// reports a change through WhenHeightChanged, a nested one through WhenAction to its cell.
// UI thread.
class TableCtrl : public QWidget {
 public:
  explicit TableCtrl(QWidget* parent = nullptr);
  ~TableCtrl() override;

  // Null or text that is no XML changes nothing.
  void SetHtml(const char* html);
  void SetQtf(const char* qtf);
  // Rebuilds the row from a "table" element; `depth` counts the tables it sits in.
  void SetHtmlElement(const net::XmlElement& root, int depth = 0);

  void SetLayoutWidth(int width);  // negative: 435
  void SetAutoRelayout(bool on) { autoRelayout = on; }
  void SetLayoutSize(int width, int height);
  void SetBgColor(const std::string& name);

  [[nodiscard]] TdCtrl* GetCell(int index) const;
  [[nodiscard]] int GetCellCount() const { return static_cast<int>(cells.size()); }
  [[nodiscard]] const std::vector<ColumnSizing>& columns_for_testing() const { return columns; }
  [[nodiscard]] std::wstring GetFirstCellText() const;
  [[nodiscard]] QSize GetStdSize() const { return {layoutWidth, contentHeight}; }
  [[nodiscard]] QSize sizeHint() const override { return GetStdSize(); }
  [[nodiscard]] QColor bg_color() const { return bgColor; }

  // Lays the columns out again for `total` pixels and measures the cells.
  void LayoutColumns(int total);
  // A cell's height changed: the row is recomputed.
  void OnCellHeightChanged();

  std::function<void()> WhenHeightChanged;  // top level: the row's height was recomputed
  std::function<void()> WhenAction;         // nested: bound to the enclosing cell
  std::function<void(TdCtrl*)> WhenCell;    // each new cell, and the cells of nested tables

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // Lays the row out again at `width` when it follows its size and that changed.
  void RelayoutAt(int width);
  void ClearCells();
  void ApplyFirstUseSize();
  void NormalizeColumns();
  void CreateFillerCells();
  void PositionCells();
  void FitHeight();
  // The cell's height at its column's width, into the column and the row's height.
  void MeasureCell(TdCtrl& cell, ColumnSizing& sizing);
  // Hands every cell of the nested tables to WhenCell.
  void AnnounceNestedCells(const std::vector<TableCtrl*>& tables);
  [[nodiscard]] QSize GetCellSize(int column) const;

  std::vector<ColumnSizing> columns;
  int layoutWidth = 1;
  int contentHeight = 1;
  QColor bgColor;  // invalid: nothing is filled
  bool fillerAdded = false;
  bool topLevel = false;
  bool autoRelayout = true;
  int maxHeight = 10;
  std::vector<TdCtrl*> cells;  // owned; cell i belongs to column i
};

// Registers "table_ctrl", the object of a table nested in a cell's text (read from text it
// has no table), and the embedded-control objects it stands on. Start-up calls it once.
void RegisterTableCtrlType();
