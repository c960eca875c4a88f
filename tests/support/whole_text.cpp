#include "support/whole_text.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QLabel>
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
  for (const QWidget* w = &widget; w != nullptr && !w->isWindow(); w = w->parentWidget()) {
    offset += w->pos();
    const QWidget* parent = w->parentWidget();
    if (parent == nullptr) break;
    visible &= parent->rect().translated(-offset);
  }
  return visible;
}

::testing::AssertionResult CheckRoom(const QWidget& widget, const QString& text, QSize needed,
                                     const QRect& room) {
  if (needed.width() > room.width() || needed.height() > room.height()) {
    return ::testing::AssertionFailure()
           << Quoted(text) << " needs " << Size(needed) << " but has " << Size(room.size());
  }
  const QRect visible = VisiblePart(widget, room);
  if (visible != room) {
    return ::testing::AssertionFailure() << Quoted(text) << ": its window shows "
                                         << Size(visible.size()) << " of " << Size(room.size());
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
  return CheckRoom(label, label.text(), needed, room);
}

::testing::AssertionResult ShowsItsWholeText(const QTextEdit& view) {
  QTextDocument& doc = *view.document();
  const QSizeF laid_out = doc.documentLayout()->documentSize();
  const QSize needed(static_cast<int>(std::ceil(doc.idealWidth())),
                     static_cast<int>(std::ceil(laid_out.height())));
  const QWidget& viewport = *view.viewport();
  return CheckRoom(viewport, doc.toPlainText(), needed, viewport.rect());
}

}  // namespace testing_support
