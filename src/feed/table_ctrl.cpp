/*
 * Lays out one table row as cells side by side, filled from HTML or from a Qtf text. Filling goes
 * in a fixed order: old cells are dropped, column widths settled, each text built at its width and
 * measured, then fillers made, cells placed and the table's height fitted. `columns` and `cells`
 * are paired by index, and the sign of a column's width matters: above 0 it is a pixel or
 * percentage width, below 0 a share of the space left over. A cell whose text changes height, or a
 * new table width, repeats the later steps and reports upwards.
 */
#include "feed/table_ctrl.h"

#include "ctrls/ctrl_rich_object.h"
#include "feed/html_lengths.h"
#include "feed/html_text_parser.h"
#include "net/xml_element.h"
#include "ui/rich_object.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace {

constexpr int kMinLayoutWidth = 435;
constexpr int kMaxCellHeight = 500;  // taller cells do not set their column's height
constexpr float kWidthPctFallback = 0.2F;
constexpr float kHeightPctFallback = 1.0F;

// Compares the local name only, so a namespace prefix does not matter, and the first match wins.
// nullptr means the attribute is absent; an empty attribute still gives a pointer, a difference
// the height handling in SetHtmlElement depends on.
const std::string* FindAttr(const net::XmlElement& element, std::string_view name) {
  for (const net::XmlAttr& attr : element.Attrs()) {
    if (attr.name.LocalPart() == name) {
      return &attr.value;
    }
  }
  return nullptr;
}

// A cell's margins from the attributes of its "td".
jwtalk::CellMargins MarginsOf(const net::XmlElement& td) {
  static constexpr std::pair<int, std::string_view> kKeys[] = {
      {1, "right-margin"}, {2, "left-margin"}, {3, "line-height"}, {4, "top-margin"}};
  // An attribute the "td" lacks gets no entry at all, so a reader of the map can tell a missing
  // margin from an empty one.
  jwtalk::CellMargins margins;
  for (const auto& [key, name] : kKeys) {
    if (const std::string* value = FindAttr(td, name)) {
      margins[key] = *value;
    }
  }
  return margins;
}

}  // namespace

// ---- TableCtrl ----

TableCtrl::TableCtrl(QWidget* parent) : QWidget(parent) {}

TableCtrl::~TableCtrl() {
  // These hooks go first, so nothing that runs while the cells are destroyed can call the owner
  // through them.
  WhenHeightChanged = nullptr;
  WhenCell = nullptr;
  ClearCells();
}

// Deletes the cells explicitly because a cell has no parent widget until PositionCells gives it
// one. The columns go too, since they are matched to the cells by index.
void TableCtrl::ClearCells() {
  // Destroying a cell releases the controls of its text, nested tables among them.
  for (TdCtrl* cell : cells) {
    delete cell;
  }
  cells.clear();
  columns.clear();
}

void TableCtrl::ApplyFirstUseSize() {
  // A size of 1 by 1 marks a table that has not been given a layout size. A widget 300 wide then
  // starts at 435, one 600 wide at 600; a size set earlier through SetLayoutSize is kept.
  if (layoutWidth == 1 && contentHeight == 1) {
    layoutWidth = std::max(width(), kMinLayoutWidth);
    contentHeight = height();
  }
}

// Null, or markup that yields no root element, leaves the present cells in place. A root other
// than "table" does clear them, in SetHtmlElement.
void TableCtrl::SetHtml(const char* html) {
  if (html == nullptr) {
    return;
  }
  ApplyFirstUseSize();
  topLevel = true;
  if (const std::unique_ptr<net::XmlElement> root = net::XmlElement::ForStr(html)) {
    SetHtmlElement(*root);
  }
}

void TableCtrl::SetLayoutWidth(int width) { layoutWidth = width < 0 ? kMinLayoutWidth : width; }

void TableCtrl::SetLayoutSize(int width, int height) {
  layoutWidth = width;
  contentHeight = height;
}

void TableCtrl::SetBgColor(const std::string& name) { bgColor = jwtalk::TableBgColor(name); }

TdCtrl* TableCtrl::GetCell(int index) const {
  return index >= 0 && index < GetCellCount() ? cells[static_cast<size_t>(index)] : nullptr;
}

std::wstring TableCtrl::GetFirstCellText() const {
  for (const TdCtrl* cell : cells) {
    QString text = cell->document()->toPlainText();
    // Plain text holds this character wherever a picture or control is embedded, so a cell with
    // nothing else counts as empty and the search goes on.
    text.remove(QChar::ObjectReplacementCharacter);
    if (!text.isEmpty()) {
      return text.toStdWString();
    }
  }
  return {};
}

// The space offered to a cell's pictures and nested tables before the cell is measured. A pixel
// height wins, then a percentage: 0.5 of a content height of 200 gives 100. `column` must be a
// valid index.
QSize TableCtrl::GetCellSize(int column) const {
  const ColumnSizing& sizing = columns[static_cast<size_t>(column)];
  int height = contentHeight;
  if (sizing.height > 0) {
    height = sizing.height;
  } else if (sizing.height == 0 && sizing.heightPct > 0) {
    height = static_cast<int>(static_cast<float>(contentHeight) * sizing.heightPct);
  }
  return {std::abs(sizing.width), height};
}

void TableCtrl::SetHtmlElement(const net::XmlElement& root, int depth) {
  ClearCells();
  fillerAdded = false;
  if (root.Name().LocalPart() != "table") {
    return;
  }
  if (const std::string* bg = FindAttr(root, "bgcolor")) {
    SetBgColor(*bg);
  }
  const net::XmlElement* row = root.FirstElement();
  if (row != nullptr && row->Name().LocalPart() == "tr") {
    std::vector<const net::XmlElement*> tds;
    // Only the first child element of the table is read as a row, and the cells end at the first
    // element that is not a "td".
    for (const net::XmlElement* td = row->FirstElement();
         td != nullptr && td->Name().LocalPart() == "td"; td = td->NextElement()) {
      tds.push_back(td);
    }
    for (const net::XmlElement* td : tds) {
      ColumnSizing sizing;
      jwtalk::LengthUnit unit = jwtalk::LengthUnit::kNone;
      double value = jwtalk::ParseCellLength(FindAttr(*td, "width"), unit);
      if (unit == jwtalk::LengthUnit::kPixels) {
        sizing.width = static_cast<int>(value);
      } else if (unit == jwtalk::LengthUnit::kPercent) {
        // A percentage becomes a fraction: 30 gives 0.3, while 120 or a negative value falls back
        // to 0.2.
        sizing.widthPct =
            value > 100 || value < 0 ? kWidthPctFallback : static_cast<float>(value / 100);
      }
      if (const std::string* height = FindAttr(*td, "height")) {
        unit = jwtalk::LengthUnit::kNone;
        value = jwtalk::ParseCellLength(height, unit);
        if (unit == jwtalk::LengthUnit::kPixels) {
          sizing.height = static_cast<int>(value);
        } else if (unit == jwtalk::LengthUnit::kPercent) {
          sizing.heightPct =
              value > 100 || value < 0 ? kHeightPctFallback : static_cast<float>(value / 100);
        }
      } else {
        sizing.height = contentHeight;
      }
      columns.push_back(sizing);
    }
    // Widths are settled for the whole row before any cell is made, because a column's share
    // depends on all the others and each text is built for its final width.
    NormalizeColumns();
    for (size_t i = 0; i < tds.size(); ++i) {
      const net::XmlElement& td = *tds[i];
      auto* cell = new TdCtrl();
      if (const std::string* bg = FindAttr(td, "bgcolor")) {
        cell->SetBgColor(*bg);
      }
      cell->WhenAction = [this] { OnCellHeightChanged(); };
      // At the top level the hook sees the cell before its text is parsed. A nested table stays
      // silent here; the top-level table announces those cells through AnnounceNestedCells once
      // they exist.
      if (topLevel && WhenCell) {
        WhenCell(cell);
      }
      cells.push_back(cell);
      const QSize available = GetCellSize(static_cast<int>(i));
      // The cell takes its column's width first: the text is then laid out once, at that width.
      const int width = std::max(1, std::abs(columns[i].width));
      cell->resize(width, std::max(1, cell->height()));
      auto doc = std::make_unique<QTextDocument>();
      doc->setTextWidth(width);
      const jwtalk::HtmlBlock block =
          jwtalk::ParseHtmlBlock(*doc, td.FirstChild(), available, MarginsOf(td), depth);
      // LayoutColumns follows this pointer to give the nested table its new width.
      cell->nested = block.tables.empty() ? nullptr : block.tables.back();
      if (topLevel) {
        AnnounceNestedCells(block.tables);
      }
      cell->flags = block.flags;
      cell->SetDocument(std::move(doc));  // attaches the text's controls to the cell
      MeasureCell(*cell, columns[i]);
    }
    contentHeight = maxHeight;
  }
  CreateFillerCells();
  PositionCells();
  FitHeight();
}

void TableCtrl::AnnounceNestedCells(const std::vector<TableCtrl*>& tables) {
  if (!WhenCell) {
    return;
  }
  for (TableCtrl* table : tables) {
    for (TdCtrl* cell : table->cells) {
      WhenCell(cell);
      std::vector<TableCtrl*> inner;
      for (TableCtrl* nested : cell->findChildren<TableCtrl*>()) {
        // findChildren searches all levels. Only tables directly in this cell are kept, as deeper
        // ones are reached by the recursion and would otherwise be announced twice.
        if (nested->parentWidget() == cell) {
          inner.push_back(nested);
        }
      }
      AnnounceNestedCells(inner);
    }
  }
}

void TableCtrl::SetQtf(const char* qtf) {
  if (qtf == nullptr) {
    return;
  }
  ApplyFirstUseSize();
  topLevel = true;
  ClearCells();
  fillerAdded = false;
  // The single empty column has neither width nor percentage, so NormalizeColumns gives it
  // everything: at a layout width of 435 it becomes 435 wide with a fraction of 1, and so follows
  // later width changes.
  columns.push_back(ColumnSizing{});
  NormalizeColumns();
  auto* cell = new TdCtrl();
  cell->WhenAction = [this] { OnCellHeightChanged(); };
  cell->SetZoom(ui::StdScreenZoom());
  // The cell takes its column's width first: the text is then laid out once, at that width.
  cell->resize(std::max(1, std::abs(columns.front().width)), std::max(1, cell->height()));
  cell->SetQtf(qtf);
  cells.push_back(cell);
  if (WhenCell) {
    WhenCell(cell);
  }
  MeasureCell(*cell, columns.front());
  contentHeight = maxHeight;
  CreateFillerCells();
  PositionCells();
  FitHeight();
}

// Turns the declared sizes into widths that fill layoutWidth. Percentages become pixels first,
// then undeclared columns, marked -1, divide what is left. If the declared widths already fill the
// row, those columns stay at -1.
void TableCtrl::NormalizeColumns() {
  const int total = layoutWidth;
  int sum = 0;
  int flexible = 0;
  bool has_fixed = false;
  for (ColumnSizing& sizing : columns) {
    if (sizing.width <= 0 && sizing.widthPct > 0) {
      sizing.width = std::max(1, static_cast<int>(static_cast<float>(total) * sizing.widthPct));
      sum += sizing.width;
    } else if (sizing.width <= 0) {
      sizing.width = -1;
      ++flexible;
    } else {
      sum += sizing.width;
      has_fixed = true;
    }
  }
  if (sum >= total) {
    return;
  }
  if (flexible > 0) {
    // Beside a pixel column, the undeclared ones stay negative so that LayoutColumns can divide
    // the rest again: 500 wide with one column of 200 leaves -150 and -150. Without a pixel column
    // they become percentages: beside one of 40%, two get 150 and 0.3 each.
    float used = static_cast<float>(sum) / static_cast<float>(total);
    for (ColumnSizing& sizing : columns) {
      if (sizing.width != -1 || sizing.widthPct != 0 || flexible == 0) {
        continue;
      }
      const float rest = 1 - used;
      if (flexible > 1) {
        const int share = (total - sum) / flexible;
        sizing.width = -share;
        sum += share;
        if (has_fixed) {
          sizing.widthPct = 0;
        } else {
          sizing.width = share != 0 ? share : 1;
          sizing.widthPct = rest / static_cast<float>(flexible);
          used += sizing.widthPct;
        }
      } else {
        sizing.width = sum - total;
        if (has_fixed) {
          sizing.widthPct = 0;
        } else {
          sizing.width = total - sum;
          sizing.widthPct = rest;
        }
      }
      --flexible;
    }
  } else {
    // With no column to stretch, an extra one takes the gap: declared widths of 300 in 500 add a
    // column of -200. It has no cell until CreateFillerCells runs.
    columns.push_back(ColumnSizing{sum - total, 0, 0, 0});
    fillerAdded = true;
  }
}

void TableCtrl::CreateFillerCells() {
  if (!fillerAdded) {
    return;
  }
  // Starts after the cells made from markup. The filler takes maxHeight, so those cells must have
  // been measured before.
  for (size_t i = cells.size(); i < columns.size(); ++i) {
    ColumnSizing& sizing = columns[i];
    if (sizing.widthPct == 0 && sizing.width < 0) {
      auto* cell = new TdCtrl();
      cell->WhenAction = [this] { OnCellHeightChanged(); };
      cells.push_back(cell);
      sizing.height = maxHeight;
      cell->SetCellSize(sizing.width, sizing.height);
    }
  }
}

void TableCtrl::PositionCells() {
  int x = 0;
  for (size_t i = 0; i < cells.size() && i < columns.size(); ++i) {
    const ColumnSizing& sizing = columns[i];
    TdCtrl* cell = cells[i];
    if (cell->parentWidget() != this) {
      cell->setParent(this);
    }
    cell->setGeometry(x, 0, std::abs(sizing.width), std::abs(sizing.height));
    // setParent hides a widget, so a newly adopted cell has to be shown again.
    cell->show();
    x += std::abs(sizing.width);
  }
}

void TableCtrl::MeasureCell(TdCtrl& cell, ColumnSizing& sizing) {
  sizing.height = cell.GetHeight(std::max(1, std::abs(sizing.width)));
  cell.SetCellSize(sizing.width, sizing.height);
  maxHeight = std::max(maxHeight, sizing.height);
}

void TableCtrl::FitHeight() {
  // The width is passed on unchanged, so the resize event this causes lays out anew only if that
  // width differs from layoutWidth.
  if (height() != maxHeight) {
    resize(width(), maxHeight);
  }
}

// Fits the columns to a new width. Percentages are recomputed, pixel widths stay and negative
// columns divide the rest: 800 with one fixed at 200 gives two of them -300 each. maxHeight
// restarts at 0 so that the row can also become lower.
void TableCtrl::LayoutColumns(int total) {
  maxHeight = 0;
  int rest = total;
  int flexible = 0;
  for (ColumnSizing& sizing : columns) {
    if (sizing.width > 0) {
      if (sizing.widthPct > 0) {
        sizing.width = std::max(1, static_cast<int>(sizing.widthPct * static_cast<float>(total)));
      }
      rest -= sizing.width;
    } else {
      ++flexible;
    }
  }
  for (ColumnSizing& sizing : columns) {
    if (sizing.width >= 1 || flexible == 0) {
      continue;
    }
    if (flexible >= 2) {
      const int share = rest / flexible;
      sizing.width = -share;
      if (share <= 0) {
        sizing.width = -1;
        rest += 1;
      }
      rest -= share;
      --flexible;
    } else {
      if (rest > 0) {
        sizing.width = -rest;
      } else if (rest < 0) {
        sizing.width = -1;
      }
      flexible = 0;
    }
  }
  for (size_t i = 0; i < cells.size() && i < columns.size(); ++i) {
    TdCtrl* cell = cells[i];
    ColumnSizing& sizing = columns[i];
    // The nested table is laid out first, at its cell's new width, and only then is the cell
    // around it measured.
    if ((cell->flags & jwtalk::kHtmlTable) != 0 && cell->nested != nullptr) {
      cell->nested->LayoutColumns(std::max(1, std::abs(sizing.width)));
    }
    MeasureCell(*cell, sizing);
  }
  contentHeight = maxHeight;
}

void TableCtrl::OnCellHeightChanged() {
  maxHeight = 0;
  for (size_t i = 0; i < cells.size() && i < columns.size(); ++i) {
    const QSize size = cells[i]->GetStdSize();
    // A taller cell leaves its column's height as it was: with texts of 120 and 620 the row
    // becomes 120 high.
    if (std::abs(size.height()) <= kMaxCellHeight) {
      columns[i].height = size.height();
      maxHeight = std::max(maxHeight, columns[i].height);
    }
  }
  for (ColumnSizing& sizing : columns) {
    // Columns that share the rest, fillers included, take the full height of the row even when
    // their own text is shorter.
    if (sizing.width < 0 && sizing.widthPct == 0) {
      sizing.height = maxHeight;
    }
  }
  contentHeight = maxHeight;
  PositionCells();
  FitHeight();
  if (topLevel) {
    if (WhenHeightChanged) {
      WhenHeightChanged();
    }
  } else if (WhenAction) {
    WhenAction();
  }
}

void TableCtrl::paintEvent(QPaintEvent* /*event*/) {
  if (bgColor.isValid()) {
    QPainter painter(this);
    painter.fillRect(rect(), bgColor);
  }
}

void TableCtrl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (isVisible()) {
    RelayoutAt(event->size().width());
  }
}

void TableCtrl::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  RelayoutAt(width());  // a resize while hidden waits for the table to show
}

void TableCtrl::RelayoutAt(int width) {
  if (!autoRelayout || width == 0 || width == layoutWidth) {
    return;
  }
  // Stored before the layout, so that the resize made by FitHeight comes back with an equal width
  // and stops at the check above.
  layoutWidth = width;
  const int before = contentHeight;
  LayoutColumns(width);
  PositionCells();
  FitHeight();
  // Owners hear of a changed height only; a new width that wraps to the same height stays silent.
  if (contentHeight == before) {
    return;
  }
  // The text wrapped anew: the item around the row lays itself out again.
  if (topLevel) {
    if (WhenHeightChanged) {
      WhenHeightChanged();
    }
  } else if (WhenAction) {
    WhenAction();
  }
}

void RegisterTableCtrlType() {
  jwtalk::RegisterWithCtrlType();
  ctrls::RegisterAsyncImageCtrlType();
  // The flag covers only the "table_ctrl" type; the two registrations above are called every time.
  static std::once_flag once;
  std::call_once(once, [] {
    ui::RegisterRichObjectType("table_ctrl", [](const ui::RichObjectData& data) {
      return std::make_shared<jwtalk::WithCtrlType>(data, nullptr);
    });
  });
}
