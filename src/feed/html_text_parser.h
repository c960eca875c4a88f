#pragma once

#include <QSize>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class QTextDocument;
class TableCtrl;

namespace net {
class XmlChild;
}  // namespace net

namespace jwtalk {

// What a cell's content held, as the parser met it.
enum HtmlBlockFlags : uint8_t {
  kHtmlText = 0x01,
  kHtmlPicture = 0x02,
  kHtmlInline = 0x08,
  kHtmlTable = 0x10,
  kHtmlLayer = 0x20,
  kHtmlBreak = 0x80,
};

// A cell's margins from its "td": 1 right margin, 2 left margin, 3 line height, 4 top margin.
using CellMargins = std::map<int, std::string>;

// Nesting deeper than this (inline runs inside inline runs, tables inside cells of tables) is
// not read: the text built until then is kept.
inline constexpr int kMaxMarkupDepth = 32;

// What one cell's markup became.
struct HtmlBlock {
  uint8_t flags = 0;
  // The tables the text embeds, in the order made; the last is the cell's nested table.
  std::vector<TableCtrl*> tables;
};

// Builds the rich text of one cell from `first` and its following siblings into `doc` (empty,
// laid out at 1:1), offering `available` pixels to pictures and nested tables. `depth` is the
// nesting level of the table the cell belongs to. UI thread.
HtmlBlock ParseHtmlBlock(QTextDocument& doc, const net::XmlChild* first, QSize available,
                         const CellMargins& margins, int depth);

}  // namespace jwtalk
