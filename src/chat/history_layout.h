#pragma once

#include <QAbstractTextDocumentLayout>

#include <functional>
#include <unordered_map>
#include <vector>

class QTextBlock;

namespace jwtalk {

// The layout of a conversation view's document: paragraphs one under the other, each placed
// and broken into lines exactly where Qt's own document layout puts it on the screen (margins,
// indent, alignment, line height, inline objects), but laid out only when it is needed. A
// paragraph that has not been laid out counts with a height estimated from its fonts and text
// length, so opening a long history or appending to it costs the lines in view, not every
// line. The view asks for what it shows (Reveal, RevealEnd); painting lays out whatever it
// meets that still is not. Holds no tables, lists, frames or paragraph backgrounds, which the
// line builder never writes; where a line height below a line's own makes lines reach into
// other paragraphs, a hit may fall in another paragraph than in Qt's layout. UI thread; the
// document owns it.
class HistoryLayout final : public QAbstractTextDocumentLayout {
 public:
  explicit HistoryLayout(QTextDocument* doc);

  void draw(QPainter* painter, const PaintContext& context) override;
  [[nodiscard]] int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const override;
  [[nodiscard]] int pageCount() const override { return 1; }
  [[nodiscard]] QSizeF documentSize() const override;
  [[nodiscard]] QRectF frameBoundingRect(QTextFrame* frame) const override;
  // Never lays a paragraph out: Qt asks for every paragraph above a point on each mouse move.
  [[nodiscard]] QRectF blockBoundingRect(const QTextBlock& block) const override;

  // Lays out the paragraphs a view `height` pixels high shows when its top lies `offset`
  // pixels under the top of paragraph `anchor` (above it when negative). The anchor keeps its
  // place on the screen: paragraphs laid out above it move what lies above, and the answer
  // is where the view's top has to be now.
  qreal Reveal(int anchor, qreal offset, qreal height);
  // Lays out the last paragraphs, at least `height` pixels of them.
  void RevealEnd(qreal height);

  // The paragraph at a height (the last one below the end), and the top of a paragraph's
  // room, its space above included.
  [[nodiscard]] int BlockAt(qreal y) const;
  [[nodiscard]] qreal BlockTop(int block) const;
  [[nodiscard]] bool IsLaidOutForTesting(int block) const;

  // After the rows changed: the document changed, or painting laid out rows it met.
  std::function<void()> WhenChanged;

 protected:
  void documentChanged(int from, int removed, int added) override;

 private:
  // One paragraph: the space above it (its top margin against the bottom margin of the one
  // before), the height of its lines, laid out or estimated, and the width its content needs.
  struct Row {
    qreal gap = 0;
    qreal height = 0;
    qreal width = 0;
    bool laid_out = false;
  };
  struct FontMetrics {
    qreal height = 0;
    qreal char_width = 0;
  };

  [[nodiscard]] bool InStep() const;
  [[nodiscard]] qreal LineWidth() const;
  [[nodiscard]] qreal GapAbove(const QTextBlock& block) const;
  // Row n anew from its paragraph, with an estimated height; then laid out exactly.
  void Measure(const QTextBlock& block, int n);
  void LayOut(const QTextBlock& block, int n);
  // Lays row n out unless it is; true when it was not.
  bool EnsureLaidOut(const QTextBlock& block, int n);
  void SetRow(int n, const Row& row);
  void DrawBlock(QPainter* painter, const PaintContext& context, const QTextBlock& block) const;
  [[nodiscard]] const FontMetrics& MetricsOf(int format_index, const QTextCharFormat& format);
  [[nodiscard]] qreal ContentTop(int block) const;
  // Brings tops_ up to date as far as row `upto`.
  void UpdateTops(size_t upto) const;
  void Changed();

  std::vector<Row> rows_;
  // tops_[i] is the top of row i's room below the document margin, valid for the first
  // tops_valid_ rows; tops_ has one entry more than rows_, the end.
  mutable std::vector<qreal> tops_{0};
  mutable size_t tops_valid_ = 1;
  // The widest row, unknown while widest_valid_ is false.
  mutable qreal widest_ = 0;
  mutable bool widest_valid_ = true;
  std::unordered_map<int, FontMetrics> metrics_;
  QSizeF reported_size_;
};

}  // namespace jwtalk
