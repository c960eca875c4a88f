/*
 * Works out where things lie in a laid-out document and uses that to place embedded controls and
 * draw rulers; it also turns a range into plain text. Placing visits each object, derives its
 * rectangle from the line that holds it, and passes that on moved by the scroll offset. Nothing is
 * remembered between calls, so callers must place and paint again after the layout or the scroll
 * offset changes.
 */
#include "ui/rich_text_layout.h"

#include "ui/qtf_properties.h"
#include "ui/rich_object.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>
#include <map>

namespace ui {
namespace {

constexpr QPoint kOutOfSight(-30000, -30000);

}  // namespace

int DocumentHeightAt(QTextDocument& doc, int width) {
  const qreal old_width = doc.textWidth();
  if (old_width == width) {
    // Setting the same width again would lay the whole text out anew, twice.
    return static_cast<int>(std::ceil(doc.size().height()));
  }
  doc.setTextWidth(width);
  // Rounded up so that a fractional height such as 40.2 gives 41 and the last line is not cut.
  const int height = static_cast<int>(std::ceil(doc.size().height()));
  doc.setTextWidth(old_width);
  return height;
}

QRect RichObjectRect(const QTextDocument& doc, RichObject& object, int position) {
  const QTextBlock block = doc.findBlock(position);
  const QTextLayout* layout = block.layout();
  if (layout == nullptr) {
    return QRect();
  }
  const int offset = position - block.position();
  const QTextLine line = layout->lineForTextPosition(offset);
  if (!line.isValid()) {
    return QRect();
  }
  const QRectF block_rect = doc.documentLayout()->blockBoundingRect(block);
  // The base intrinsicSize ignores its arguments, so an empty format is enough; an override that
  // reads the format would find no object in it.
  const QSizeF size =
      object.intrinsicSize(const_cast<QTextDocument*>(&doc), position, QTextFormat());
  const qreal x = block_rect.left() + line.cursorToX(offset);
  // With a block top of 100, a line at 20, an ascent of 30 and an object 12 high, y is 138, so the
  // bottom edge meets the baseline at 150.
  const qreal y = block_rect.top() + line.y() + line.ascent() - size.height();
  return QRect(QPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))),
               size.toSize());
}

void SyncRichObjectCtrls(const QTextDocument& doc, const QRect& visible, QPoint scroll) {
  ForEachRichObject(doc, [&](RichObject& object, int position) {
    const QRect rect = RichObjectRect(doc, object, position);
    const QRect block_rect =
        doc.documentLayout()->blockBoundingRect(doc.findBlock(position)).toAlignedRect();
    // Tests the whole paragraph, not the object, so an object just outside the view keeps its real
    // place while part of its paragraph shows. A null rectangle means no line was found or the
    // size is 0x0.
    if (!rect.isNull() && block_rect.intersects(visible)) {
      object.SyncCtrl(rect.translated(-scroll));
    } else {
      object.SyncCtrl(QRect(kOutOfSight, rect.size()));
    }
  });
}

void PaintRulers(QPainter& painter, const QTextDocument& doc, const QRect& visible, QPoint scroll) {
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    const QTextBlockFormat format = block.blockFormat();
    // A block without this property reads as 0 and is skipped.
    const int height = format.intProperty(kQtfRulerHeight);
    if (height <= 0) {
      continue;
    }
    const QRectF rect = doc.documentLayout()->blockBoundingRect(block);
    if (!rect.toAlignedRect().intersects(visible)) {
      continue;
    }
    const QRect ruler(
        static_cast<int>(rect.left() + format.leftMargin()), static_cast<int>(rect.top()),
        static_cast<int>(rect.width() - format.leftMargin() - format.rightMargin()), height);
    const QColor color = format.colorProperty(kQtfRulerColor);
    const int style = format.intProperty(kQtfRulerStyle);
    if (style == 0) {
      painter.fillRect(ruler.translated(-scroll), color);
    } else {
      QPen pen(color, height, style == 1 ? Qt::DotLine : Qt::DashLine);
      painter.setPen(pen);
      // The pen is as thick as the ruler and centred on the line: top 10 and height 4 give y 12,
      // covering 10 to 14 before scrolling.
      const int y = ruler.top() + height / 2 - scroll.y();
      painter.drawLine(ruler.left() - scroll.x(), y, ruler.right() - scroll.x(), y);
    }
  }
}

QString SelectionText(const QTextDocument& doc, int start, int end) {
  std::map<int, QString> objects;  // the text form of each selected object, by position
  ForEachRichObject(doc, [&](RichObject& object, int position) {
    if (position >= start && position < end) {
      objects.emplace(position, object.Text());
    }
  });
  QString text;
  for (int pos = start; pos < end; ++pos) {
    const auto object = objects.find(pos);
    // An object's text replaces its placeholder character, and an empty text drops it. For "ab",
    // an object with text "X" and a paragraph end, the range [1, 4) gives "bX" and a newline.
    if (object != objects.end()) {
      text += object->second;
      continue;
    }
    const QChar c = doc.characterAt(pos);
    text += c == QChar::ParagraphSeparator ? QChar('\n') : c;
  }
  return text;
}

}  // namespace ui
