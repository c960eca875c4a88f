#include "support/whole_text.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>

#include <cmath>
#include <string>

namespace testing_support {
namespace {

std::string Quoted(const QString& text) { return "\"" + text.toStdString() + "\""; }

std::string Size(QSize size) {
  return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

// The part of `area` (in `widget`'s coordinates) that `widget`'s ancestors leave visible, up to
// its window.
QRect VisiblePart(const QWidget& widget, const QRect& area) {
  QRect visible = area;
  QPoint offset;  // from `widget` to the ancestor at hand
  for (const QWidget* w = &widget; !w->isWindow() && w->parentWidget() != nullptr;
       w = w->parentWidget()) {
    offset += w->pos();
    visible &= w->parentWidget()->rect().translated(-offset);
  }
  return visible;
}

// Fails when the text's rectangle `text` (in `widget`'s coordinates) is not all in sight.
::testing::AssertionResult InSight(const QWidget& widget, const QString& shown, const QRect& text,
                                   const QRect& room) {
  if (!room.contains(text)) {
    return ::testing::AssertionFailure()
           << Quoted(shown) << " needs " << Size(text.size()) << " but has " << Size(room.size());
  }
  const QRect visible = VisiblePart(widget, text);
  if (visible != text) {
    return ::testing::AssertionFailure() << Quoted(shown) << ": its window shows "
                                         << Size(visible.size()) << " of " << Size(text.size());
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult ShowsItsWholeText(const QLabel& label) {
  QRect room = label.contentsRect();
  room.adjust(std::max(label.indent(), 0), 0, 0, 0);
  const QFontMetrics metrics(label.font());
  const QSize needed =
      label.wordWrap()
          ? metrics.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, label.text())
                .size()
          : QSize(metrics.horizontalAdvance(label.text()), metrics.height());
  // Where the label's alignment puts a text of that size, and the letters' own height in
  // its line: a line taller than the label cuts nothing while the letters are whole.
  const QRect line = QStyle::alignedRect(label.layoutDirection(), label.alignment(), needed, room);
  const QRect ink = metrics.tightBoundingRect(label.text());
  const QRect text = label.wordWrap()
                         ? line
                         : QRect(line.left(), line.top() + metrics.ascent() + ink.top(),
                                 line.width(), ink.height());
  return InSight(label, label.text(), text, room);
}

::testing::AssertionResult ShowsItsWholeText(const QTextEdit& view) {
  QTextDocument& doc = *view.document();
  const QSizeF laid_out = doc.documentLayout()->documentSize();
  const QSize needed(static_cast<int>(std::ceil(doc.idealWidth())),
                     static_cast<int>(std::ceil(laid_out.height())));
  // The text from the viewport's top-left corner: a view taller than its text may lie partly
  // outside its window, as long as the text does not.
  const QWidget& viewport = *view.viewport();
  return InSight(viewport, doc.toPlainText(), QRect(QPoint(0, 0), needed), viewport.rect());
}

}  // namespace testing_support
