/*
 * Keeps one row per paragraph with an estimated or exact height, and turns rows into vertical
 * positions through running sums that are brought up to date on demand. A document change replaces
 * the touched rows with estimates; Reveal, RevealEnd and draw then swap estimates for real line
 * breaking as rows come into view. Both kinds of result go through SetRow, which marks the cached
 * sums and the widest width as stale. Hit tests and bounding rectangles read the rows without
 * laying anything out. After a batch of row changes, Changed reports the new size, asks for a
 * repaint and calls the view's hook.
 */
#include "chat/history_layout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextLayout>
#include <QVariant>

#include <algorithm>
#include <climits>
#include <cmath>

namespace jwtalk {
namespace {

// The width Qt's layout gives a line when the document has no width of its own.
constexpr qreal kUnboundedWidth = INT_MAX / 64.0;

// Characters that take about two average widths: CJK and what follows it in Unicode.
bool IsWide(QChar c) { return c.unicode() >= 0x2E80; }

// Qt's fixed-point conversion, which cuts to 1/64 pixel toward zero.
qreal ToFixed(qreal value) { return std::trunc(value * 64) / 64; }

}  // namespace

HistoryLayout::HistoryLayout(QTextDocument* doc) : QAbstractTextDocumentLayout(doc) {
  // Presents the whole document as newly added; rows_ is still empty, so this takes the path that
  // measures every row.
  documentChanged(0, 0, doc->characterCount());
}

// Block numbers serve as indices into rows_, which holds only while both counts agree. The entry
// points that Qt or the view may call in the middle of an edit check this first and return a
// neutral answer.
bool HistoryLayout::InStep() const {
  // Inside an open edit block the document has changed and this layout is not told yet.
  return rows_.size() == static_cast<size_t>(document()->blockCount());
}

// The room between the document margins: a page 300 wide with a margin of 4 gives 292. A negative
// page width means that there is no width to wrap at.
qreal HistoryLayout::LineWidth() const {
  const qreal width = document()->pageSize().width();
  if (width < 0) {
    return kUnboundedWidth;
  }
  return std::max<qreal>(0, width - 2 * document()->documentMargin());
}

// Measure keeps the returned reference while it works on a fragment; entries of an unordered_map
// stay at their address when the map grows, so later insertions do not disturb it.
const HistoryLayout::FontMetrics& HistoryLayout::MetricsOf(int format_index,
                                                           const QTextCharFormat& format) {
  const auto found = metrics_.find(format_index);
  if (found != metrics_.end()) {
    return found->second;
  }
  const QFontMetricsF metrics(format.font());
  FontMetrics entry;
  // Rounded up to whole pixels as LayOut does with a real line, which keeps estimate and result
  // close: 12.2 + 3.1 + 0.5 = 15.8 counts as 16.
  entry.height =
      std::ceil(metrics.ascent() + metrics.descent() + std::max<qreal>(0, metrics.leading()));
  entry.char_width = metrics.averageCharWidth();
  return metrics_.emplace(format_index, entry).first->second;
}

qreal HistoryLayout::GapAbove(const QTextBlock& block) const {
  const QTextBlock previous = block.previous();
  // Qt gives the first paragraph no space above; the others the larger of the two margins.
  if (!previous.isValid()) {
    return 0;
  }
  // Margins collapse: 6 above this paragraph and 4 below the previous one give a gap of 6, not 10.
  return std::max(block.blockFormat().topMargin(), previous.blockFormat().bottomMargin());
}

// Estimates the height from text width over available width, without breaking lines. With an
// average character width of 7, ten Latin and ten CJK characters count as 30 × 7 = 210 pixels,
// which makes three lines in a width of 100. The row it stores has laid_out false, so a paragraph
// measured again is laid out again when next shown.
void HistoryLayout::Measure(const QTextBlock& block, int n) {
  const QTextBlockFormat format = block.blockFormat();
  qreal text_width = 0;
  // Starting from the paragraph's own character format gives an empty paragraph, which has no
  // fragments, the height of one line.
  qreal line = MetricsOf(block.charFormatIndex(), block.charFormat()).height;
  qreal widest_object = 0;
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    const QTextCharFormat char_format = fragment.charFormat();
    if (char_format.objectType() != QTextFormat::NoObject) {
      if (QTextObjectInterface* handler = handlerForObject(char_format.objectType())) {
        const QSizeF size = handler->intrinsicSize(document(), fragment.position(), char_format);
        // Neighbouring objects with the same format share one fragment, so the width counts once
        // per character.
        text_width += size.width() * fragment.length();
        widest_object = std::max(widest_object, size.width());
        line = std::max(line, std::ceil(size.height()));
      }
      continue;
    }
    const FontMetrics& metrics = MetricsOf(fragment.charFormatIndex(), char_format);
    line = std::max(line, metrics.height);
    const QString text = fragment.text();
    const auto wide = std::count_if(text.begin(), text.end(), IsWide);
    text_width += metrics.char_width * static_cast<qreal>(text.size() + wide);
  }
  // No limit on the width means one line. Margins that use up the whole width also count as one
  // line, which keeps the division below away from zero and negative widths.
  const qreal available = LineWidth() - format.leftMargin() - format.rightMargin();
  const qreal lines = available >= kUnboundedWidth / 2 || available <= 0
                          ? 1
                          : std::max<qreal>(1, std::ceil(text_width / available));
  Row row;
  row.gap = GapAbove(block);
  // The paragraph's line height rule applies to each estimated line: three lines of 16 with a line
  // distance of 2 give 3 × 18 = 54.
  row.height = lines * format.lineHeight(line);
  // Text can wrap, so before layout only objects are taken to force a width.
  row.width = widest_object + format.leftMargin() + format.rightMargin();
  SetRow(n, row);
}

// A row at least as wide as the widest becomes the new maximum at once. When the widest row
// shrinks, its successor is unknown until documentSize scans the rows.
void HistoryLayout::SetRow(int n, const Row& row) {
  Row& old = rows_[n];
  if (row.width >= widest_) {
    widest_ = row.width;
  } else if (old.width >= widest_) {
    widest_valid_ = false;
  }
  old = row;
  // A row's own top does not depend on its height, so changing row 4 keeps the five entries
  // tops_[0] to tops_[4] and drops the later ones.
  tops_valid_ = std::min<size_t>(tops_valid_, n + 1);
}

void HistoryLayout::LayOut(const QTextBlock& block, int n) {
  // Qt's own paragraph layout, for the paragraphs the line builder writes: one under the
  // other in the root frame, without floats, pages or lists.
  QTextDocument* doc = document();
  QTextLayout* layout = block.layout();
  const QTextBlockFormat format = block.blockFormat();
  const Qt::LayoutDirection direction = block.textDirection();
  const qreal indent = format.indent() * doc->indentWidth();
  // The indent goes to the side where reading starts: left for left-to-right text, right for
  // right-to-left.
  const qreal left_margin = format.leftMargin() + (direction == Qt::RightToLeft ? 0 : indent);
  const qreal right_margin = format.rightMargin() + (direction == Qt::RightToLeft ? indent : 0);

  QTextOption option = doc->defaultTextOption();
  option.setTextDirection(direction);
  option.setTabs(format.tabPositions());
  Qt::Alignment alignment = doc->defaultTextOption().alignment();
  if (format.hasProperty(QTextFormat::BlockAlignment)) {
    alignment = format.alignment();
  }
  option.setAlignment(QStyle::visualAlignment(direction, alignment));
  if (format.nonBreakableLines() || doc->pageSize().width() < 0) {
    option.setWrapMode(QTextOption::ManualWrap);
  }
  layout->setTextOption(option);
  // Taken before the loop because the loop changes the option: after the first oversized line the
  // option reads WordWrap, and this flag still makes later oversized lines switch the mode.
  const bool word_or_anywhere = option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere;

  const qreal left_edge = left_margin;
  const qreal right_edge = LineWidth() - right_margin;
  const int height_type = format.lineHeightType();
  qreal y = 0;
  qreal bottom = 0;
  qreal contents_width = 0;
  bool first_line = true;
  layout->beginLayout();
  for (;;) {
    QTextLine line = layout->createLine();
    if (!line.isValid()) {
      break;
    }
    // Makes line.height() count a positive leading, which the line's bottom and the paragraph's
    // bounding rectangle are taken from.
    line.setLeadingIncluded(true);
    qreal left = left_edge;
    qreal right = right_edge;
    if (first_line) {
      const qreal text_indent = format.textIndent();
      if (direction == Qt::LeftToRight) {
        left += text_indent;
      } else {
        right -= text_indent;
      }
      first_line = false;
    }
    line.setLineWidth(right - left);
    // Compared with half the unbounded width because margins and text indent have already been
    // subtracted, so equality would fail.
    if (right - left >= kUnboundedWidth / 2) {
      // Without a document width Qt's lines end where their text does.
      line.setLineWidth(line.naturalTextWidth());
    } else if (line.naturalTextWidth() > right - left) {
      // A word longer than the line: broken anywhere, as Qt does.
      if (word_or_anywhere) {
        option.setWrapMode(QTextOption::WrapAnywhere);
        layout->setTextOption(option);
      }
      line.setLineWidth(std::max(line.naturalTextWidth(), right - left));
      if (word_or_anywhere) {
        option.setWrapMode(QTextOption::WordWrap);
        layout->setTextOption(option);
      }
    }
    // Heights in Qt's fixed point of 1/64 pixel, cut as Qt cuts them.
    const qreal line_height =
        ToFixed(format.lineHeight(std::ceil(line.ascent() + line.descent() + line.leading())));
    // A line may reach below its height: a negative leading shortens the height, not the line.
    const qreal line_bottom = ToFixed(format.lineHeight(line.height()));
    qreal adjustment = 0;  // moves the line up within its height
    if (height_type == QTextBlockFormat::FixedHeight) {
      // Puts the baseline at four fifths of the fixed height. With a height of 20, an ascent of 18
      // and no leading, the adjustment is 18 - 16 = 2, so the line starts 2 pixels higher and its
      // baseline lies at y + 16.
      adjustment = ToFixed(line.ascent() + std::max<qreal>(line.leading(), 0)) -
                   std::trunc(line_height * 64 * 4 / 5) / 64;
    } else if (height_type == QTextBlockFormat::MinimumHeight) {
      // Zero or negative here, so the spare room goes above the text: a line of 15 in a minimum
      // height of 20 gives -5 and moves 5 pixels down.
      adjustment = ToFixed(line.height()) - line_height;
    }
    line.setPosition(QPointF(left, y - adjustment));
    bottom = y + line_bottom;
    y += line_height;
    // line.x() already contains the left margin and any text indent, so only the right margin is
    // added.
    contents_width = std::max(contents_width, line.x() + line.naturalTextWidth() + right_margin);
  }
  layout->endLayout();
  Row row;
  // The gap depends on the margins of two paragraphs and not on line breaks, so the one already
  // stored stays. Dropping it would shift every row below.
  row.gap = rows_[n].gap;
  // The last line may reach below the sum of the line heights; the row has to hold it, or the next
  // paragraph would start too high.
  row.height = std::max(y, bottom);
  row.width = contents_width;
  row.laid_out = true;
  SetRow(n, row);
}

// The result lets callers collect changes over a whole loop and call Changed once at the end.
bool HistoryLayout::EnsureLaidOut(const QTextBlock& block, int n) {
  if (rows_[n].laid_out) {
    return false;
  }
  LayOut(block, n);
  return true;
}

// Maps Qt's character range to a stretch of rows and replaces just that stretch, so an append
// leaves the exact heights of earlier rows alone.
void HistoryLayout::documentChanged(int from, int /*removed*/, int added) {
  QTextDocument* doc = document();
  const int count = doc->blockCount();
  QTextBlock first_block = doc->findBlock(from);
  if (!first_block.isValid()) {
    first_block = doc->lastBlock();
  }
  const int first = first_block.blockNumber();
  // Clamped because from + added can lie past the last position: the constructor passes
  // characterCount(), one more than that. Without the clamp the lookup could find no paragraph.
  const int last =
      doc->findBlock(std::clamp(from + added, 0, doc->characterCount() - 1)).blockNumber();
  // The last row of the stretch in the old numbering. With 10 old rows and 12 paragraphs now, a
  // change covering 3 to 5 gives 5 - 2 = 3, so one old row gives way to three. For a change
  // covering 3 to 4 it gives 2, just before the first, which means that nothing is erased and two
  // rows are inserted.
  const int old_last = last - (count - static_cast<int>(rows_.size()));
  if (rows_.empty() || first > last || old_last < first - 1 ||
      old_last >= static_cast<int>(rows_.size())) {
    // Not a change of one stretch of rows: every row anew.
    rows_.assign(count, Row());
    widest_ = 0;
    widest_valid_ = true;
    tops_valid_ = 1;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
      // The lines held by the QTextLayout go together with the row's laid_out flag;
      // blockBoundingRect and hitTest read that layout as soon as the flag is set.
      block.clearLayout();
      Measure(block, block.blockNumber());
    }
  } else {
    for (int n = first; n <= old_last; ++n) {
      if (rows_[n].width >= widest_) {
        widest_valid_ = false;  // the widest row leaves
      }
    }
    rows_.erase(rows_.begin() + first, rows_.begin() + old_last + 1);
    rows_.insert(rows_.begin() + first, last - first + 1, Row());
    QTextBlock block = first_block;
    for (int n = first; n <= last; ++n, block = block.next()) {
      block.clearLayout();
      Measure(block, n);
    }
    // The next paragraph's space above depends on the bottom margin of the last changed one.
    if (block.isValid()) {
      // Only the gap changes. The row's lines do not depend on it, so an exact height stays exact.
      rows_[last + 1].gap = GapAbove(block);
    }
    tops_valid_ = std::min<size_t>(tops_valid_, first + 1);
  }
  // Has to come before Changed, which asks for the document size and so fills tops_ up to its last
  // entry.
  tops_.resize(rows_.size() + 1);
  Changed();
}

// Continues from the first stale entry, so a change near the end costs little. Rows with gap 0 and
// height 16, then gap 4 and height 32, give the tops 0, 16 and 52. Entry 0 stays valid at 0, which
// gives the loop its start.
void HistoryLayout::UpdateTops(size_t upto) const {
  upto = std::min(upto, rows_.size());
  for (size_t i = tops_valid_; i <= upto; ++i) {
    tops_[i] = tops_[i - 1] + rows_[i - 1].gap + rows_[i - 1].height;
  }
  tops_valid_ = std::max(tops_valid_, upto + 1);
}

qreal HistoryLayout::BlockTop(int block) const {
  // A number past the last row yields the end of the content, and a negative one the first row.
  const size_t n = std::min<size_t>(std::max(block, 0), rows_.size());
  UpdateTops(n);
  return document()->documentMargin() + tops_[n];
}

// Skips the space above to reach the first line. Unlike BlockTop it does not clamp, so the number
// has to be that of an existing row.
qreal HistoryLayout::ContentTop(int block) const { return BlockTop(block) + rows_[block].gap; }

int HistoryLayout::BlockAt(qreal y) const {
  UpdateTops(rows_.size());
  const qreal below_margin = y - document()->documentMargin();
  // The first row whose room ends below the point.
  const auto end = std::upper_bound(tops_.begin() + 1, tops_.end(), below_margin);
  return std::clamp(static_cast<int>(end - tops_.begin()) - 1, 0,
                    static_cast<int>(rows_.size()) - 1);
}

bool HistoryLayout::IsLaidOutForTesting(int block) const {
  return block >= 0 && static_cast<size_t>(block) < rows_.size() && rows_[block].laid_out;
}

QSizeF HistoryLayout::documentSize() const {
  UpdateTops(rows_.size());
  if (!widest_valid_) {
    widest_ = 0;
    for (const Row& row : rows_) {
      widest_ = std::max(widest_, row.width);
    }
    widest_valid_ = true;
  }
  const QTextDocument* doc = document();
  const qreal margin = doc->documentMargin();
  // At least as wide as the page, wider when content sticks out: a page of 300, a widest row of
  // 350 and a margin of 4 give 358.
  return QSizeF(std::max(doc->pageSize().width(), widest_ + 2 * margin), tops_.back() + 2 * margin);
}

QRectF HistoryLayout::frameBoundingRect(QTextFrame* frame) const {
  if (frame != document()->rootFrame()) {
    return QRectF();
  }
  return QRectF(QPointF(0, 0), documentSize());
}

QRectF HistoryLayout::blockBoundingRect(const QTextBlock& block) const {
  if (!block.isValid() || !InStep()) {
    return QRectF();
  }
  const int n = block.blockNumber();
  const QPointF top_left(document()->documentMargin(), ContentTop(n));
  if (!rows_[n].laid_out) {
    // An estimated row has no lines to ask, so it reports the full line width and its estimated
    // height.
    return QRectF(top_left, QSizeF(LineWidth(), rows_[n].height));
  }
  return QRectF(top_left, block.layout()->boundingRect().size());
}

int HistoryLayout::hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const {
  const QTextDocument* doc = document();
  const int last_position = doc->characterCount() - 1;
  if (!InStep()) {
    return accuracy == Qt::ExactHit ? -1 : 0;
  }
  // As Qt's layout: the first paragraph the point is in, or else the nearest position.
  enum Hit { kBefore, kAfter, kInside, kExact };
  // Starts one row early because the first paragraph holding the point wins, and a point on a
  // shared edge counts for the upper one. Lines can also reach past the bottom of their row.
  const int start = std::max(BlockAt(point.y()) - 1, 0);
  QTextBlock block = doc->findBlockByNumber(start);
  int position = block.position();
  Hit hit = kBefore;
  for (int n = start; block.isValid(); block = block.next(), ++n) {
    const qreal top = ContentTop(n);
    // Without lines there is no character to find: a point in an estimated row gets the
    // paragraph's start, and an exact hit test gets -1.
    if (!rows_[n].laid_out) {
      if (point.y() < top + rows_[n].height) {
        position = block.position();
        hit = kInside;
        break;
      }
      position = block.position() + block.length();
      hit = kAfter;
      continue;
    }
    const QTextLayout* layout = block.layout();
    const QRectF rect = layout->boundingRect().translated(doc->documentMargin(), top);
    // A point within the paragraph's own top margin passes this test and lands at the start of its
    // first line.
    if (point.y() < rect.top() - block.blockFormat().topMargin()) {
      if (block.position() < position) {
        position = block.position();
        hit = kBefore;
      }
      break;
    }
    if (point.y() > rect.bottom()) {
      if (block.position() + block.length() > position) {
        position = block.position() + block.length();
        hit = kAfter;
      }
      continue;
    }
    const QPointF inside = point - QPointF(doc->documentMargin(), top);
    hit = kInside;
    int offset = 0;
    for (int i = 0; i < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      const QRectF line_rect = line.naturalTextRect();
      if (line_rect.top() > inside.y()) {
        // Lines run downwards, so a point between two lines ends up at the start of the lower one,
        // and a point below the last line at the end of the text.
        offset = std::min(offset, line.textStart());
      } else if (line_rect.bottom() <= inside.y()) {
        offset = std::max(offset, line.textStart() + line.textLength());
      } else {
        // Only a point on the text itself counts as exact; beside a line the nearest position is
        // still found, but an exact hit test reports -1.
        if (line_rect.left() <= inside.x() && line_rect.right() >= inside.x()) {
          hit = kExact;
        }
        offset = line.xToCursor(inside.x(), accuracy == Qt::ExactHit
                                                ? QTextLine::CursorOnCharacter
                                                : QTextLine::CursorBetweenCharacters);
        break;
      }
    }
    position = block.position() + offset;
    break;
  }
  if (accuracy == Qt::ExactHit && hit != kExact) {
    return -1;
  }
  // Below the last paragraph the position equals characterCount(), one past the last valid cursor
  // position.
  return std::clamp(position, 0, last_position);
}

void HistoryLayout::DrawBlock(QPainter* painter, const PaintContext& context,
                              const QTextBlock& block) const {
  QTextLayout* layout = block.layout();
  // Set on each draw, because the top moves whenever a row above changes its height while the
  // lines themselves stay as they are.
  layout->setPosition(QPointF(document()->documentMargin(), ContentTop(block.blockNumber())));
  const QRectF rect = layout->boundingRect().translated(layout->position());
  if (context.clip.isValid() &&
      (rect.bottom() < context.clip.y() || rect.top() > context.clip.bottom())) {
    return;
  }
  QList<QTextLayout::FormatRange> selections;
  const int block_position = block.position();
  const int block_length = block.length();
  for (const Selection& range : context.selections) {
    // Relative to the paragraph and not cut to it: for a paragraph at 100, a selection from 90 to
    // 110 gives start -10, end 10 and length 20.
    const int start = range.cursor.selectionStart() - block_position;
    const int end = range.cursor.selectionEnd() - block_position;
    if (start < block_length && end > 0 && end > start) {
      QTextLayout::FormatRange part;
      part.start = start;
      part.length = end - start;
      part.format = range.format;
      selections.append(part);
    } else if (!range.cursor.hasSelection() &&
               range.format.hasProperty(QTextFormat::FullWidthSelection) &&
               block.contains(range.cursor.position())) {
      // A full-width selection without a selected range marks the cursor's line.
      const QTextLine line = layout->lineForTextPosition(range.cursor.position() - block_position);
      QTextLayout::FormatRange part;
      part.start = line.textStart();
      part.length = line.textLength();
      if (part.start + part.length == block_length - 1) {
        ++part.length;  // the paragraph's end
      }
      part.format = range.format;
      selections.append(part);
    }
  }
  const QPen pen = painter->pen();
  painter->setPen(context.palette.color(QPalette::Text));
  // Qt's layout clips what a paragraph draws to the document, the room of a selected
  // paragraph end included.
  const qreal margin = document()->documentMargin();
  const QRectF page = QRectF(QPointF(0, 0), documentSize()).adjusted(margin, 0, -margin, 0);
  layout->draw(painter, QPointF(), selections,
               context.clip.isValid() ? context.clip.intersected(page) : page);
  // A cursor position of -1, meaning no cursor, falls into no paragraph.
  if (context.cursorPosition >= block_position &&
      context.cursorPosition < block_position + block_length) {
    const QVariant width = property("cursorWidth");  // the text control's setting
    layout->drawCursor(painter, QPointF(), context.cursorPosition - block_position,
                       width.isValid() ? width.toInt() : 1);
  }
  painter->setPen(pen);
}

// Walks down from the row at the top of the clip, or from the first row without a clip. Each row
// is laid out before it is drawn, and BlockTop is asked again for each one, so rows further down
// move at once when an estimate turns out wrong.
void HistoryLayout::draw(QPainter* painter, const PaintContext& context) {
  if (!InStep()) {
    return;
  }
  bool laid_out = false;
  int n = context.clip.isValid() ? BlockAt(context.clip.top()) : 0;
  for (QTextBlock block = document()->findBlockByNumber(n); block.isValid();
       block = block.next(), ++n) {
    if (context.clip.isValid() && BlockTop(n) > context.clip.bottom()) {
      break;
    }
    laid_out |= EnsureLaidOut(block, n);
    DrawBlock(painter, context, block);
  }
  if (laid_out) {
    // Heights changed under the paint: the view learns of them once it is done.
    QMetaObject::invokeMethod(
        this, [this] { Changed(); }, Qt::QueuedConnection);
  }
}

// Say the anchor's top is at 500 and the offset is -30, so the view starts at 470. If the row
// above grows from an estimated 16 to 48, the anchor's top moves to 532 and the result is 502: the
// anchor is still 30 pixels below the view's top.
qreal HistoryLayout::Reveal(int anchor, qreal offset, qreal height) {
  if (rows_.empty() || !InStep()) {
    return offset;
  }
  anchor = std::clamp(anchor, 0, static_cast<int>(rows_.size()) - 1);
  bool laid_out = false;
  // Down from the anchor: the rows above, which decide its top, stay as they are.
  qreal top = 0;  // of row n, from the anchor's top
  const QTextBlock anchor_block = document()->findBlockByNumber(anchor);
  int n = anchor;
  for (QTextBlock block = anchor_block; block.isValid() && top < offset + height;
       block = block.next(), ++n) {
    laid_out |= EnsureLaidOut(block, n);
    // Read after layout, so the walk stops by exact heights. Adding up estimates could leave the
    // lower part of the view without exact rows.
    top += rows_[n].gap + rows_[n].height;
  }
  // Up from the anchor, as far as the view reaches above it.
  qreal bottom = 0;  // of row n, from the anchor's top
  n = anchor - 1;
  for (QTextBlock block = anchor_block.previous(); block.isValid() && bottom > offset;
       block = block.previous(), --n) {
    laid_out |= EnsureLaidOut(block, n);
    bottom -= rows_[n].gap + rows_[n].height;
  }
  if (laid_out) {
    Changed();
  }
  // Asked after both walks, since rows laid out above the anchor have changed its top.
  return BlockTop(anchor) + offset;
}

// Walks upwards from the last paragraph: for a height of 100 and rows of 40 it covers three. A
// shorter document is laid out completely.
void HistoryLayout::RevealEnd(qreal height) {
  if (rows_.empty() || !InStep()) {
    return;
  }
  bool laid_out = false;
  qreal covered = 0;
  int n = static_cast<int>(rows_.size()) - 1;
  for (QTextBlock block = document()->lastBlock(); block.isValid() && covered < height;
       block = block.previous(), --n) {
    laid_out |= EnsureLaidOut(block, n);
    covered += rows_[n].gap + rows_[n].height;
  }
  if (laid_out) {
    Changed();
  }
}

// The size signal is sent only when the size differs from the last one reported. The repaint
// request and the hook follow in any case, because exact lines can differ from the estimate while
// the total size stays the same.
void HistoryLayout::Changed() {
  const QSizeF size = documentSize();
  if (size != reported_size_) {
    reported_size_ = size;
    Q_EMIT documentSizeChanged(size);
  }
  Q_EMIT update();
  if (WhenChanged) {
    WhenChanged();
  }
}

}  // namespace jwtalk
