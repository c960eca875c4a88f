#include "ui/rich_text_elide.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <optional>

namespace ui {
namespace {

constexpr QChar kEllipsis(0x2026);

// A laid-out line in document coordinates.
struct PlacedLine {
  QTextBlock block;
  QTextLine line;
  qreal bottom = 0;
  qreal right = 0;
};

std::optional<PlacedLine> NextLine(const QTextDocument& doc, const PlacedLine* after) {
  QTextBlock block = after != nullptr ? after->block : doc.begin();
  int index = after != nullptr ? after->line.lineNumber() + 1 : 0;
  for (; block.isValid(); block = block.next(), index = 0) {
    (void)doc.documentLayout()->blockBoundingRect(block);  // lays the block out
    const QTextLayout* layout = block.layout();
    if (layout == nullptr || index >= layout->lineCount()) {
      continue;
    }
    const QPointF at = layout->position();
    const QTextLine line = layout->lineAt(index);
    return PlacedLine{block, line, at.y() + line.y() + line.height(),
                      at.x() + line.x() + line.naturalTextWidth()};
  }
  return std::nullopt;
}

bool Fits(const PlacedLine& line, QSize room) {
  return line.bottom <= room.height() && line.right <= room.width();
}

// Whether the whole text lies inside the room.
bool AllFits(const QTextDocument& doc, QSize room) {
  for (auto line = NextLine(doc, nullptr); line; line = NextLine(doc, &*line)) {
    if (!Fits(*line, room)) return false;
  }
  return true;
}

}  // namespace

bool ElideDocument(QTextDocument& doc, QSize room) {
  if (room.isEmpty()) {
    return false;
  }
  // The line to end in the ellipsis: the last that lies whole inside the room before the first
  // that does not, or that one itself when only its width is too much.
  std::optional<PlacedLine> kept;
  std::optional<PlacedLine> line = NextLine(doc, nullptr);
  for (; line && Fits(*line, room); line = NextLine(doc, &*line)) {
    kept = line;
  }
  if (!line) {
    return false;  // it all fits
  }
  if (line->bottom <= room.height()) {
    kept = line;
  }
  if (!kept) {
    return false;
  }
  const int block_start = kept->block.position();
  const int line_start = block_start + kept->line.textStart();
  const qreal block_left = kept->block.layout()->position().x();
  // Cut where the ellipsis still fits, in the font of the letter it follows.
  QTextCursor probe(&doc);
  probe.setPosition(block_start +
                    kept->line.xToCursor(std::min<qreal>(room.width(), kept->right) - block_left));
  const qreal ellipsis = QFontMetricsF(probe.charFormat().font()).horizontalAdvance(kEllipsis);
  int cut = block_start + kept->line.xToCursor(room.width() - ellipsis - block_left,
                                               QTextLine::CursorOnCharacter);
  cut = std::max(cut, line_start);
  QTextCursor cursor(&doc);
  cursor.beginEditBlock();
  cursor.setPosition(cut);
  cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
  // No blank before the ellipsis.
  while (cursor.position() > line_start && doc.characterAt(cursor.position() - 1).isSpace()) {
    cursor.deletePreviousChar();
  }
  cursor.insertText(QString(kEllipsis));
  cursor.endEditBlock();
  // Rounding of the advances may leave the line a pixel too wide: give up letters until it fits.
  while (!AllFits(doc, room) && cursor.position() - 1 > line_start) {
    cursor.setPosition(cursor.position() - 1);
    cursor.deletePreviousChar();
    cursor.movePosition(QTextCursor::NextCharacter);
  }
  return true;
}

}  // namespace ui
