#include "ui/rich_text_view.h"

#include "ui/qtf_properties.h"
#include "ui/rich_object.h"

#include <QAbstractTextDocumentLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>
#include <map>

namespace ui {
namespace {

constexpr QPoint kOutOfSight(-30000, -30000);
constexpr int kUnlaidWidth = 100;
constexpr int kClickSlop = 4;  // pixels a click may move and still be a click

// The object's rectangle in document coordinates; its bottom sits on the line's baseline.
QRect ObjectRect(const QTextDocument& doc, RichObject& object, int position) {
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
  const QSizeF size =
      object.intrinsicSize(const_cast<QTextDocument*>(&doc), position, QTextFormat());
  const qreal x = block_rect.left() + line.cursorToX(offset);
  const qreal y = block_rect.top() + line.y() + line.ascent() - size.height();
  return QRect(QPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))),
               size.toSize());
}

}  // namespace

RichTextView::RichTextView(QWidget* parent) : QTextEdit(parent) {
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                          Qt::LinksAccessibleByMouse);
  setFrameShape(QFrame::NoFrame);
  setLineWrapMode(QTextEdit::WidgetWidth);
  Install(document());
}

RichTextView::~RichTextView() { ReleaseCtrls(); }

void RichTextView::Install(QTextDocument* doc) {
  connect(doc->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] {
    SyncCtrls();
    if (WhenLayout) {
      WhenLayout();
    }
  });
}

QtfReadResult RichTextView::SetQtf(std::string_view qtf) {
  auto doc = std::make_unique<QTextDocument>();
  if (viewport()->width() > 0) {
    doc->setTextWidth(viewport()->width());  // laid out once, at the width it is shown at
  }
  const QtfReadResult result = ParseQtf(qtf, *doc, zoom_);
  SetDocument(std::move(doc));
  return result;
}

void RichTextView::SetDocument(std::unique_ptr<QTextDocument> doc) {
  ReleaseCtrls();
  QPointer<QTextDocument> old = document();
  QTextDocument* adopted = doc.release();
  adopted->setParent(this);  // owned by the view from here on
  setDocument(adopted);
  if (old && old != adopted && old->parent() == this) {
    delete old.data();
  }
  Install(adopted);
  AttachCtrls();
  SyncCtrls();
  laid_out_height_ = GetHeight();
  if (WhenLayout) {
    WhenLayout();  // a text laid out before it was handed over reports no size change
  }
}

void RichTextView::Clear() { SetDocument(std::make_unique<QTextDocument>()); }

void RichTextView::ReleaseCtrls() {
  ForEachRichObject(*document(), [](RichObject& object, int) { object.ReleaseCtrl(); });
}

void RichTextView::AttachCtrls() {
  QWidget* host = viewport();
  ForEachRichObject(
      *document(), [host](RichObject& object, int) { object.AttachCtrl(host); },
      /*last_first=*/true);
}

void RichTextView::SyncCtrls() {
  if (!ctrls_present_) {
    return;
  }
  QTextDocument& doc = *document();
  const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
  const QRect visible(scroll, viewport()->size());
  ForEachRichObject(doc, [&](RichObject& object, int position) {
    const QRect rect = ObjectRect(doc, object, position);
    const QRect block_rect =
        doc.documentLayout()->blockBoundingRect(doc.findBlock(position)).toAlignedRect();
    if (!rect.isNull() && block_rect.intersects(visible)) {
      object.SyncCtrl(rect.translated(-scroll));
    } else {
      object.SyncCtrl(QRect(kOutOfSight, rect.size()));
    }
  });
}

int RichTextView::GetHeight(int width) const {
  QTextDocument* doc = document();
  const qreal old_width = doc->textWidth();
  if (old_width == width) {
    // Setting the same width again would lay the whole text out anew, twice.
    return static_cast<int>(std::ceil(doc->size().height()));
  }
  doc->setTextWidth(width);
  const int height = static_cast<int>(std::ceil(doc->size().height()));
  doc->setTextWidth(old_width);
  return height;
}

int RichTextView::GetHeight() const {
  const int width = viewport()->width();
  return GetHeight(width > 0 ? width : kUnlaidWidth);
}

void RichTextView::Relayout() {
  const int before = laid_out_height_;
  QTextDocument* doc = document();
  doc->markContentsDirty(0, doc->characterCount());  // objects are measured anew
  const int after = GetHeight();
  laid_out_height_ = after;
  SyncCtrls();
  if (before != after) {
    NotifySizeChange();
  }
}

QMimeData* RichTextView::createMimeDataFromSelection() const {
  std::unique_ptr<QMimeData> rich(QTextEdit::createMimeDataFromSelection());
  const QTextCursor selection = textCursor();
  const int start = selection.selectionStart();
  const int end = selection.selectionEnd();
  std::map<int, QString> objects;  // the text form of each selected object, by position
  ForEachRichObject(*document(), [&](RichObject& object, int position) {
    if (position >= start && position < end) {
      objects.emplace(position, object.Text());
    }
  });
  if (rich == nullptr || objects.empty()) {
    return rich.release();
  }
  const QTextDocument& doc = *document();
  QString text;
  for (int pos = start; pos < end; ++pos) {
    const auto object = objects.find(pos);
    if (object != objects.end()) {
      text += object->second;
      continue;
    }
    const QChar c = doc.characterAt(pos);
    text += c == QChar::ParagraphSeparator ? QChar('\n') : c;
  }
  // Qt's own data makes its plain text from the selection on demand, over any text set: the
  // copy carries its HTML and this text.
  auto* mime = new QMimeData;
  mime->setHtml(rich->html());
  mime->setText(text);
  return mime;
}

void RichTextView::mousePressEvent(QMouseEvent* event) {
  pressed_anchor_ = event->button() == Qt::LeftButton ? anchorAt(event->pos()) : QString();
  pressed_at_ = event->pos();
  QTextEdit::mousePressEvent(event);
}

void RichTextView::mouseReleaseEvent(QMouseEvent* event) {
  QTextEdit::mouseReleaseEvent(event);
  const QString anchor = pressed_anchor_;
  pressed_anchor_.clear();
  if (event->button() != Qt::LeftButton || anchor.isEmpty() ||
      (event->pos() - pressed_at_).manhattanLength() > kClickSlop ||
      anchorAt(event->pos()) != anchor) {
    return;
  }
  if (WhenLink) {
    WhenLink(anchor.toStdString());
  }
}

void RichTextView::resizeEvent(QResizeEvent* event) {
  QTextEdit::resizeEvent(event);
  laid_out_height_ = GetHeight();
  SyncCtrls();
}

void RichTextView::scrollContentsBy(int dx, int dy) {
  QTextEdit::scrollContentsBy(dx, dy);
  SyncCtrls();
}

void RichTextView::paintEvent(QPaintEvent* event) {
  QTextEdit::paintEvent(event);
  // Rulers above paragraphs: Qt's layout leaves their room (top margin), the view draws them.
  QPainter painter(viewport());
  const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
  const QRect visible(scroll, viewport()->size());
  QTextDocument& doc = *document();
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    const QTextBlockFormat format = block.blockFormat();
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
      const int y = ruler.top() + height / 2 - scroll.y();
      painter.drawLine(ruler.left() - scroll.x(), y, ruler.right() - scroll.x(), y);
    }
  }
}

}  // namespace ui
