#include "ui/rich_text_view.h"

#include "ui/rich_object.h"
#include "ui/rich_text_elide.h"
#include "ui/rich_text_layout.h"

#include <QAbstractTextDocumentLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTextDocument>

namespace ui {
namespace {

constexpr int kUnlaidWidth = 100;
constexpr int kClickSlop = 4;  // pixels a click may move and still be a click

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
  if (lineWrapMode() == NoWrap) {
    doc->setTextWidth(-1);
  } else if (viewport()->width() > 0) {
    doc->setTextWidth(viewport()->width());  // laid out once, at the width it is shown at
  }
  const QtfReadResult result = ParseQtf(qtf, *doc, zoom_);
  // Cut before the view attaches the controls of the text's objects.
  ElideDocument(*doc, elide_room_);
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
    // Not at once: a view may be given new text from a resize that Qt sends while it shows the
    // view's children (the status line cuts its text to the room it gets), and Qt walks a copy
    // of the list of children that the old text is in.
    old->deleteLater();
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
  const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
  SyncRichObjectCtrls(*document(), QRect(scroll, viewport()->size()), scroll);
}

int RichTextView::GetHeight(int width) const { return DocumentHeightAt(*document(), width); }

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
  bool objects = false;
  ForEachRichObject(*document(), [&](RichObject&, int position) {
    objects = objects || (position >= start && position < end);
  });
  if (rich == nullptr || !objects) {
    return rich.release();
  }
  const QString text = SelectionText(*document(), start, end);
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
  QPainter painter(viewport());
  const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
  PaintRulers(painter, *document(), QRect(scroll, viewport()->size()), scroll);
}

}  // namespace ui
