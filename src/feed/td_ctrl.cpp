/*
 * Shows one cell's rich text in a plain widget and keeps embedded controls over their objects in
 * the text. New text passes through SetDocument, which releases the old controls, swaps the
 * document, then attaches and places the new ones. When a picture or nested table changes size,
 * the text is measured again at the stored width and WhenAction reports the change. The mouse,
 * keyboard and menu handlers share one selection cursor, which painting draws and copying reads. A
 * press remembers the link under it, and the release decides whether that was a click.
 */
#include "feed/td_ctrl.h"

#include "feed/html_lengths.h"
#include "feed/table_ctrl.h"
#include "ui/rich_object.h"
#include "ui/rich_text_layout.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QTextDocument>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kClickSlop = 4;  // pixels a click may move and still be a click

QString QtText(const char* text) { return QCoreApplication::translate("QWidgetTextControl", text); }

}  // namespace

TdCtrl::TdCtrl(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::ClickFocus);  // for copying a selection
  setMouseTracking(true);          // the pointer turns to a hand over links
  setCursor(Qt::IBeamCursor);
}

// The members, the document among them, are destroyed before QWidget deletes its children, so the
// controls are released here while their objects still exist.
TdCtrl::~TdCtrl() { ReleaseCtrls(); }

// Creates an empty document even for const callers such as GetHeight; painting and syncing test
// doc_ instead and so create none.
QTextDocument* TdCtrl::document() const {
  if (!doc_) {
    doc_ = std::make_unique<QTextDocument>();
  }
  return doc_.get();
}

ui::QtfReadResult TdCtrl::SetQtf(std::string_view qtf) {
  auto doc = std::make_unique<QTextDocument>();
  doc->setTextWidth(std::max(1, width()));  // laid out once, at the width it is shown at
  const ui::QtfReadResult result = ui::ParseQtf(qtf, *doc, zoom_);
  SetDocument(std::move(doc));
  return result;
}

void TdCtrl::SetDocument(std::unique_ptr<QTextDocument> doc) {
  // The objects live in the old document, so this must come before doc_ is replaced; the selection
  // cursor refers to that document too and is reset.
  ReleaseCtrls();
  selection_ = QTextCursor();
  doc_ = std::move(doc);
  if (doc_->textWidth() != width()) {
    doc_->setTextWidth(width());
  }
  QWidget* host = this;
  ui::ForEachRichObject(
      *doc_, [host](ui::RichObject& object, int) { object.AttachCtrl(host); },
      /*last_first=*/true);
  SyncCtrls();
  update();
}

void TdCtrl::ReleaseCtrls() {
  if (doc_) {
    ui::ForEachRichObject(*doc_, [](ui::RichObject& object, int) { object.ReleaseCtrl(); });
  }
}

int TdCtrl::GetHeight(int width) const { return ui::DocumentHeightAt(*document(), width); }

void TdCtrl::SyncCtrls() {
  if (doc_) {
    ui::SyncRichObjectCtrls(*doc_, rect(), QPoint());
  }
}

void TdCtrl::SetBgColor(const std::string& name) { bg_color_ = jwtalk::CellBgColor(name); }

void TdCtrl::SetCellSize(int width, int height) {
  width_ = width;
  height_ = height;
}

int TdCtrl::MeasureHeight() {
  QTextDocument* doc = document();
  doc->markContentsDirty(0, doc->characterCount());  // objects are measured anew
  // width_ carries its column's sign, so -120 is measured at 120 pixels, and 0 at 1.
  return GetHeight(std::max(1, std::abs(width_)));
}

void TdCtrl::OnObjectSizeChange(ctrls::AsyncImageCtrl& /*ctrl*/) {
  const int height = MeasureHeight();
  SyncCtrls();
  update();
  // A picture that leaves the height as it was causes only a repaint. height_ is stored before the
  // call, so a listener that reads GetStdSize gets the new value.
  if (height != height_) {
    height_ = height;
    if (WhenAction) {
      WhenAction();
    }
  }
}

void TdCtrl::OnObjectLink(const std::string& link) {
  if (WhenLink) {
    WhenLink(link);
  }
}

void TdCtrl::OnNestedTableChanged(TableCtrl* table) {
  const QSize size = table->GetStdSize();
  if (size == GetStdSize()) {
    return;
  }
  // The cell takes over the table's width but not its height: text around the table counts too, so
  // the whole document is measured. width_ must be set first because MeasureHeight reads it.
  width_ = size.width();
  height_ = MeasureHeight();
  SyncCtrls();
  update();
  if (WhenAction) {
    WhenAction();
  }
}

QString TdCtrl::selected_text() const {
  return selection_.hasSelection() ? ui::SelectionText(*document(), selection_.selectionStart(),
                                                       selection_.selectionEnd())
                                   : QString();
}

QString TdCtrl::AnchorAt(QPoint pos) const {
  return doc_ ? doc_->documentLayout()->anchorAt(pos) : QString();
}

int TdCtrl::PositionAt(QPoint pos) const {
  // A fuzzy hit gives the nearest position for a point beside the text; the lower bound turns a
  // miss, -1, into position 0.
  return std::max(0, document()->documentLayout()->hitTest(pos, Qt::FuzzyHit));
}

void TdCtrl::CopySelection() const {
  const QString text = selected_text();
  if (!text.isEmpty()) {
    QGuiApplication::clipboard()->setText(text);
  }
}

void TdCtrl::SelectAll() {
  selection_ = QTextCursor(document());
  selection_.select(QTextCursor::Document);
  update();
}

void TdCtrl::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (bg_color_.isValid()) {
    painter.fillRect(rect(), bg_color_);
  }
  if (!doc_) {
    return;
  }
  QAbstractTextDocumentLayout::PaintContext context;
  context.palette = palette();
  context.clip = event->rect();
  if (selection_.hasSelection()) {
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    QAbstractTextDocumentLayout::Selection selected;
    selected.cursor = selection_;
    selected.format.setBackground(context.palette.brush(group, QPalette::Highlight));
    selected.format.setForeground(context.palette.brush(group, QPalette::HighlightedText));
    context.selections.append(selected);
  }
  painter.setClipRect(event->rect());
  doc_->documentLayout()->draw(&painter, context);
  ui::PaintRulers(painter, *doc_, rect(), QPoint());
}

void TdCtrl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (doc_ && doc_->textWidth() != width()) {
    doc_->setTextWidth(width());
  }
  SyncCtrls();
}

void TdCtrl::mousePressEvent(QMouseEvent* event) {
  // Every press is the cell's, as in any text view: none reaches the item around it.
  event->accept();
  const QPoint pos = event->position().toPoint();
  pressed_at_ = pos;
  // Cleared for every button, so pressing another button cancels a pending link click.
  pressed_anchor_.clear();
  if (event->button() != Qt::LeftButton) {
    return;
  }
  pressed_anchor_ = AnchorAt(pos);
  // Shift keeps the selection's anchor and moves its other end, which needs a cursor that already
  // has a document; a null one starts afresh.
  if (selection_.isNull() || (event->modifiers() & Qt::ShiftModifier) == 0) {
    selection_ = QTextCursor(document());
    selection_.setPosition(PositionAt(pos));
  } else {
    selection_.setPosition(PositionAt(pos), QTextCursor::KeepAnchor);
  }
  selecting_ = true;
  update();
}

void TdCtrl::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  setCursor(AnchorAt(pos).isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
  if (selecting_ && (event->buttons() & Qt::LeftButton) != 0) {
    selection_.setPosition(PositionAt(pos), QTextCursor::KeepAnchor);
    update();
  }
  event->accept();
}

void TdCtrl::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  const QPoint pos = event->position().toPoint();
  if (event->button() != Qt::LeftButton) {
    return;
  }
  selecting_ = false;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (selection_.hasSelection() && clipboard->supportsSelection()) {
    clipboard->setText(selected_text(), QClipboard::Selection);
  }
  const QString anchor = pressed_anchor_;
  pressed_anchor_.clear();
  // A click is a release on the same link within the slop, counted as horizontal plus vertical
  // distance: a move of 3 and 1 pixels still opens the link, 3 and 2 does not.
  if (anchor.isEmpty() || (pos - pressed_at_).manhattanLength() > kClickSlop ||
      AnchorAt(pos) != anchor) {
    return;
  }
  selection_.clearSelection();
  update();
  if (WhenLink) {
    WhenLink(anchor.toStdString());
  }
}

void TdCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) {
    return;
  }
  // Neither selecting_ nor pressed_anchor_ is set here, so the release that follows does not open
  // a link a second time, and dragging on leaves the selected word as it is.
  selection_ = QTextCursor(document());
  selection_.setPosition(PositionAt(event->position().toPoint()));
  selection_.select(QTextCursor::WordUnderCursor);
  update();
}

void TdCtrl::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    CopySelection();
  } else if (event->matches(QKeySequence::SelectAll)) {
    SelectAll();
  } else {
    QWidget::keyPressEvent(event);
  }
}

void TdCtrl::contextMenuEvent(QContextMenuEvent* event) {
  // The menu runs its own loop, during which the list may delete the cell.
  QPointer<TdCtrl> self(this);
  // The menu has no parent, so deleting the cell while it is open does not delete the menu during
  // exec. The link action holds its own copy of the target and needs no cell.
  QMenu menu;
  const QString anchor = AnchorAt(event->pos());
  if (!anchor.isEmpty()) {
    menu.addAction(QtText("Copy &Link Location"),
                   [anchor] { QGuiApplication::clipboard()->setText(anchor); });
  }
  QAction* copy = menu.addAction(QtText("&Copy"), [self] {
    if (self) self->CopySelection();
  });
  copy->setEnabled(selection_.hasSelection());
  menu.addSeparator();
  menu.addAction(QtText("Select All"), [self] {
    if (self) self->SelectAll();
  });
  (void)menu.exec(event->globalPos());
}
