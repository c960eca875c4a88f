/*
 * Shows a chat's history as a rich-text view the user can select, copy and drag from but not edit.
 * Text, objects and links collect as pieces in pending_, and EndLine writes them into the document
 * as one paragraph. The layout tells the view when it changed, and the view then restores its
 * place, kept as a top line plus a pixel offset because scroll values shift as lines are laid out.
 * The placing_ flag stops these steps from setting each other off. The mouse and key handlers keep
 * their own anchor and cursor, which copy, drag and the menu read through GetSelection.
 */
#include "chat/history_edit.h"

#include "appdata/translation_catalogue.h"
#include "chat/history_layout.h"
#include "ctrls/popup_menu.h"
#include "skin/font_faces.h"
#include "ui/key_codes.h"
#include "ui/rich_object_clip.h"
#include "ui/utf16.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace jwtalk {
namespace {

// Two kinds of value arrive here. One below K_DELTA is taken as a character and passes only from
// 0x4E00 to 0x9FFF; one from there up is a key code, whose modifiers are masked off before the
// letter and digit test, so a letter passes with or without them.
bool IsForwardedKey(uint32_t key) {
  const uint32_t code = key & ~ui::K_MODIFIERS;
  if (key < ui::K_DELTA) {
    return key >= 0x4E00 && key <= 0x9FFF;
  }
  return (code >= ui::K_A && code <= ui::K_A + 25) || (code >= ui::K_0 && code <= ui::K_0 + 9);
}

}  // namespace

// A face name wins over the face number, and a height of 0 or less sets no size, leaving the
// document's default. The ink holds red in its lowest byte: 0x00112233 gives red 0x33, green 0x22,
// blue 0x11.
QTextCharFormat CharFormatOf(const ChatFormat& format) {
  QTextCharFormat out;
  out.setFontFamilies({format.face_name.empty() ? skin::FaceFamily(format.face)
                                                : QString::fromStdString(format.face_name)});
  if (format.height > 0) {
    out.setProperty(QTextFormat::FontPixelSize, format.height);
  }
  out.setFontWeight(format.bold ? QFont::Bold : QFont::Normal);
  out.setFontItalic(format.italic);
  out.setForeground(QColor(format.ink & 0xff, (format.ink >> 8) & 0xff, (format.ink >> 16) & 0xff));
  return out;
}

HistoryEdit::HistoryEdit(QWidget* parent) : ui::RichTextView(parent) {
  SetZoom(ui::kZoomOneToOne);
  SetCtrlsPresent(false);  // until a line brings a control
  char_format_.setFontFamilies({QStringLiteral("tahoma")});
  char_format_.setForeground(QColor(196, 196, 196));
  verticalScrollBar()->setSingleStep(12);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setTextInteractionFlags(Qt::NoTextInteraction);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setMouseTracking(true);
  // The id is the decimal number AppendLink stored as the anchor's address, which is how OpenLink
  // finds the link object again.
  WhenLink = [this](const std::string& id) { OpenLink(id); };
  Clear();
  // The scroll bar coming or going narrows or widens the lines: a view at the end stays there;
  // one scrolled elsewhere is placed again by the placing or resize under way.
  QObject::connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
    // The bar's present visibility is compared with what the new range calls for; only a
    // difference means that the line width is about to change.
    if (at_end_ && verticalScrollBar()->isVisible() != (max > 0)) {
      ScrollToEnd();
    }
  });
}

HistoryEdit::~HistoryEdit() {
  if (layout_ != nullptr) {
    layout_->WhenChanged = nullptr;  // the document, a child, goes only after this body
  }
}

void HistoryEdit::SetFormat(const ChatFormat& format) { char_format_ = CharFormatOf(format); }

// Only stored here: EndLine applies it to the paragraphs it writes from now on, and those already
// in the document keep their spacing.
void HistoryEdit::SetParagraphSpacing(int before, int after, int linespacing) {
  block_format_.setTopMargin(before);
  block_format_.setBottomMargin(after);
  block_format_.setLineHeight(linespacing, QTextBlockFormat::LineDistanceHeight);
}

// Each line feed closes a paragraph, while text after the last one stays pending: "ab\ncd" writes
// "ab" and leaves "cd" to be joined by later pieces until EndLine. The empty piece pushed for a
// blank line matters, since EndLine writes nothing when no piece is pending.
void HistoryEdit::AppendText(const std::u16string& text) {
  std::size_t b = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n') {
      // A line feed always ends a paragraph, an empty one too.
      pending_.push_back({QString::fromStdU16String(text.substr(b, i - b)), nullptr, char_format_});
      EndLine(false);
      b = i + 1;
    }
  }
  if (b < text.size()) {
    pending_.push_back({QString::fromStdU16String(text.substr(b)), nullptr, char_format_});
  }
}

void HistoryEdit::AppendText(const std::string& utf8) { AppendText(ui::Utf8ToWide(utf8)); }

void HistoryEdit::AppendObject(std::shared_ptr<ui::RichObject> object) {
  if (object == nullptr) {
    return;  // an empty object shows nothing
  }
  object->AttachCtrl(viewport());
  if (!object->GetCtrlSize().isEmpty()) {
    SetCtrlsPresent(true);
  }
  pending_.push_back({QString(), std::move(object), char_format_});
}

// The link must not be null. Its number goes into the text as the anchor's address and is the key
// in links_. Clear does not restart the numbering, so a number from before a Clear finds nothing
// rather than a newer link.
void HistoryEdit::AppendLink(std::unique_ptr<LinkBase> link) {
  const int id = next_link_++;
  QTextCharFormat format = char_format_;
  format.setAnchor(true);
  format.setAnchorHref(QString::number(id));
  // The text is read before the next statement moves the link away.
  pending_.push_back({QString::fromStdString(link->text), nullptr, format});
  links_[id] = std::move(link);
}

// The line is written into the document's last paragraph, and a fresh one is then opened behind it
// for the next line. With nothing pending no paragraph is added, but the scroll and the resets
// still happen if asked for.
void HistoryEdit::EndLine(bool scroll) {
  if (!pending_.empty()) {
    QTextDocument* doc = document();
    QTextCursor cursor(doc->lastBlock());
    // Saved before the line's own format overwrites them, so that the new last paragraph gets the
    // old formats back and not this line's margins or spacing.
    const QTextBlockFormat trailing_block = cursor.blockFormat();
    const QTextCharFormat trailing_char = cursor.blockCharFormat();
    // One edit for the whole line, so the layout runs once for it and not once per piece.
    cursor.beginEditBlock();
    cursor.setBlockFormat(block_format_);
    for (const Piece& piece : pending_) {
      if (piece.object != nullptr) {
        ui::InsertRichObjectCharacter(cursor, piece.object, piece.format);
      } else {
        cursor.insertText(piece.text, piece.format);
      }
    }
    cursor.insertBlock(trailing_block, trailing_char);
    cursor.endEditBlock();
  }
  if (scroll) {
    ScrollToEnd();
    viewport()->update();
    // Reset only by a scrolling end: paragraphs closed by a line feed inside AppendText leave the
    // left margin as it is for the ones that follow.
    block_format_.setLeftMargin(0);
    current_link_.clear();
  }
  pending_.clear();
}

// Starts over with a new document and layout instead of deleting text, carrying over the formats
// of the last paragraph. Pieces still pending are not dropped; the next EndLine writes them into
// the new document.
void HistoryEdit::Clear() {
  QTextBlockFormat last_block;
  QTextCharFormat last_char = char_format_;
  if (document() != nullptr && document()->blockCount() > 0) {
    last_block = document()->lastBlock().blockFormat();
    last_char = QTextCursor(document()->lastBlock()).blockCharFormat();
  }
  // Each link object once, whatever number of runs named it.
  links_.clear();
  anchor_ = -1;
  cursor_ = 0;
  auto doc = std::make_unique<QTextDocument>();
  auto* layout = new HistoryLayout(doc.get());
  doc->setDocumentLayout(layout);  // the document owns it
  // Before the first line: a line is laid out as soon as it ends, its objects with it.
  ui::EnsureRichObjectHandler(*doc);
  layout_ = layout;
  // Placing lays lines out, which can change the layout again; the flag keeps that from starting
  // another placing inside the first.
  layout_->WhenChanged = [this] {
    if (!placing_) {
      Place(top_offset_);
    }
  };
  // Reset before the document is swapped in, so that a placing set off by the swap starts from the
  // top of the new layout and not from a line of the old one.
  top_line_ = 0;
  top_offset_ = 0;
  at_end_ = true;
  SetDocument(std::move(doc));
  SetCtrlsPresent(false);
  QTextCursor cursor(document());
  cursor.setBlockFormat(last_block);
  cursor.setBlockCharFormat(last_char);
}

// Edit blocks nest, so the block EndLine opens for each line falls inside this one. Every call
// needs its EndBulk, or the layout is never told of the lines.
void HistoryEdit::BeginBulk() {
  if (bulk_.isNull()) bulk_ = QTextCursor(document());
  // The document tells its layout of the changes when the outermost block ends.
  bulk_.beginEditBlock();
}

void HistoryEdit::EndBulk() {
  const bool placing = std::exchange(placing_, true);  // the view is placed once, at the end
  bulk_.endEditBlock();
  placing_ = placing;
  ScrollToEnd();
}

// Lays out the end of the document first, because the scroll bar's maximum is only right for the
// last lines once their heights are known. The counter lets a Place under way notice that the view
// was moved to the end meanwhile.
void HistoryEdit::ScrollToEnd() {
  ++end_scrolls_;
  if (layout_ != nullptr) {
    const bool placing = std::exchange(placing_, true);
    layout_->RevealEnd(viewport()->height());
    placing_ = placing;
  }
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  Remember();
}

void HistoryEdit::ScrollToTop() {
  // Cleared by hand because Remember leaves the flag alone while there is nothing to scroll; a
  // short history would otherwise jump to the end once it grew a scroll bar.
  at_end_ = false;
  // The text cursor followed every line to the end, and the first showing of the view
  // scrolls to it: it goes to the start.
  setTextCursor(QTextCursor(document()));
  verticalScrollBar()->setValue(0);
  Remember();
  Place(top_offset_);
}

// Puts the view's top the given number of pixels below the top of top_line_. The layout works out
// the lines needed there and returns the matching scroll value, which may differ from the present
// one when heights above have changed.
void HistoryEdit::Place(qreal offset) {
  if (layout_ == nullptr) {
    return;
  }
  const bool placing = std::exchange(placing_, true);
  const int end_scrolls = end_scrolls_;
  const int top =
      static_cast<int>(std::lround(layout_->Reveal(top_line_, offset, viewport()->height())));
  // Unless the lines laid out made the scroll bar come or go, which scrolled to the end.
  if (end_scrolls == end_scrolls_ && top != verticalScrollBar()->value()) {
    verticalScrollBar()->setValue(top);
    viewport()->update();  // the scroll moved the old picture, which no longer matches
  }
  placing_ = placing;
  Remember();
}

// Turns the scroll value into a line and an offset: with the value at 805 and a line starting at
// 800, that line is kept with offset 5, and stays findable when lines above it change height.
void HistoryEdit::Remember() {
  if (layout_ == nullptr) {
    return;
  }
  const int value = verticalScrollBar()->value();
  // Nothing to scroll (or no size yet) says nothing of where the user wants to be.
  if (verticalScrollBar()->maximum() > 0) {
    at_end_ = value >= verticalScrollBar()->maximum();
  }
  top_line_ = layout_->BlockAt(value);
  top_offset_ = value - layout_->BlockTop(top_line_);
}

void HistoryEdit::scrollContentsBy(int dx, int dy) {
  ui::RichTextView::scrollContentsBy(dx, dy);
  // Place and the others that hold the flag remember the position themselves, and a purely
  // sideways scroll does not change the top line.
  if (placing_ || dy == 0) {
    return;
  }
  // Scrolling down gives a negative dy: from offset 5, a move of 30 pixels arrives as -30 and asks
  // for offset 35. It is still measured from the old top line, even if it runs past it; Remember
  // then picks the new one.
  if (std::abs(dy) <= viewport()->height()) {
    // What was in view moved by dy; lines it uncovers are laid out before they are painted.
    Place(top_offset_ - dy);
  } else {
    Remember();  // a jump: the view shows other lines altogether
    Place(top_offset_);
  }
}

void HistoryEdit::resizeEvent(QResizeEvent* event) {
  // Read before the base class handles the resize, since the range may change there and at_end_
  // with it.
  const bool at_end = at_end_;
  // A new width lays every line out anew; the view is placed after.
  const bool placing = std::exchange(placing_, true);
  ui::RichTextView::resizeEvent(event);
  placing_ = placing;
  if (at_end) {
    ScrollToEnd();
  } else {
    Place(top_offset_);
  }
}

// A negative anchor means no selection and drops the highlight. The positions are stored as given;
// only the highlight is clamped, to characterCount() - 1, because the count includes the closing
// paragraph mark and is 1 for an empty document.
void HistoryEdit::SetSelection(int anchor, int cursor) {
  anchor_ = anchor;
  cursor_ = cursor;
  QTextCursor highlight(document());
  if (anchor >= 0) {
    highlight.setPosition(std::clamp(anchor, 0, document()->characterCount() - 1));
    highlight.setPosition(std::clamp(cursor, 0, document()->characterCount() - 1),
                          QTextCursor::KeepAnchor);
  }
  setTextCursor(highlight);
  viewport()->update();
}

void HistoryEdit::SelectAll() { SetSelection(0, document()->characterCount() - 1); }

// The range is half open and ordered whichever way the user dragged: anchor 9 and cursor 4 give l
// = 4, h = 9. With nothing selected both are the cursor and the result is false.
bool HistoryEdit::GetSelection(int& l, int& h) const {
  if (anchor_ < 0 || anchor_ == cursor_) {
    l = h = cursor_;
    return false;
  }
  l = std::min(anchor_, cursor_);
  h = std::max(anchor_, cursor_);
  return true;
}

// Paragraphs are joined by a line feed, with none after the last. For "ab" at 0 and "cd" at 3, the
// range 1 to 4 gives "b\nc", while 1 to 3 gives just "b", as the second paragraph starts at h.
std::u16string HistoryEdit::ToPlainText(const QTextDocument& doc, int l, int h) {
  std::u16string out;
  bool first_block = true;
  for (QTextBlock block = doc.findBlock(l); block.isValid() && block.position() < h;
       block = block.next()) {
    if (!first_block) {
      out.push_back(u'\n');
    }
    first_block = false;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const int from = std::max(fragment.position(), l);
      const int to = std::min(fragment.position() + fragment.length(), h);
      if (from >= to) {
        continue;
      }
      if (const auto object = ui::RichObjectOf(fragment.charFormat())) {
        // Neighbouring characters with the same format share one fragment, so the object's text is
        // added once per character.
        for (int i = from; i < to; ++i) {
          out += ui::ObjectWText(*object);
        }
        continue;
      }
      // Cut to the range: a fragment at 10 with 5 characters and the range 12 to 14 gives mid(2,
      // 2).
      out += fragment.text().mid(from - fragment.position(), to - from).toStdU16String();
    }
  }
  return out;
}

std::shared_ptr<ui::RichObject> HistoryEdit::SelectedObject() const {
  int l = 0;
  int h = 0;
  if (!GetSelection(l, h) || h - l != 1) {
    return nullptr;
  }
  QTextCursor cursor(document());
  // A text cursor reports the format of the character before it, so it has to stand behind the
  // selected character, at h.
  cursor.setPosition(h);
  return ui::RichObjectOf(cursor.charFormat());
}

// Returns false and leaves the clipboard as it was when nothing is selected. A single selected
// object goes out in its own form; if it offers none, or more is selected, plain text is used. The
// clipboard takes ownership of the data.
bool HistoryEdit::Copy() {
  int l = 0;
  int h = 0;
  if (!GetSelection(l, h)) {
    return false;
  }
  auto* mime = new QMimeData;
  const auto object = SelectedObject();
  if (object == nullptr || !ui::PutObjectOnMime(*object, *mime)) {
    mime->setText(QString::fromStdU16String(ToPlainText(*document(), l, h)));
  }
  QApplication::clipboard()->setMimeData(mime);
  return true;
}

void HistoryEdit::OpenLink(const std::string& id) {
  int number = 0;
  try {
    number = std::stoi(id);
  } catch (const std::exception&) {
    // An id that is not a number, or too large for an int, is ignored, as is a number with no
    // link.
    return;
  }
  const auto found = links_.find(number);
  if (found != links_.end()) {
    found->second->Activate();
  }
}

// Takes a viewport point. The position returned is the nearest one even beside the text, so
// on_text is what tells a real hit (the exact test gives -1 elsewhere).
int HistoryEdit::PositionAt(QPoint p, bool* on_text) const {
  const QPoint doc_point = p + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
  const int hit = document()->documentLayout()->hitTest(doc_point, Qt::ExactHit);
  if (on_text != nullptr) {
    *on_text = hit >= 0;
  }
  return cursorForPosition(p).position();
}

// The order of the tests decides what a press means. Inside the selection it waits, as it may
// become a drag; below the text it deselects; on a link it is only noted for the release;
// elsewhere it starts selecting. A link inside the selection therefore does not open, since
// pressed_link_ stays empty.
void HistoryEdit::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    return;
  }
  const QPoint p = event->position().toPoint();
  pressed_link_.clear();
  pressed_at_ = p;
  int l = 0;
  int h = 0;
  const int pos = PositionAt(p);
  const bool inside_doc =
      p.y() + verticalScrollBar()->value() < static_cast<int>(document()->size().height());
  if (GetSelection(l, h) && pos >= l && pos < h) {
    pressed_in_selection_ = true;
    return;
  }
  if (!inside_doc) {
    SetSelection(0, 0);
    return;
  }
  const QString link = anchorAt(p);
  if (!link.isEmpty()) {
    pressed_link_ = link.toStdString();
    return;
  }
  const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
  // Shift extends from the existing anchor: with anchor 4, a press at 10 selects 4 to 10. Without
  // it, anchor and cursor meet at the press and the selection starts empty.
  SetSelection(shift && anchor_ >= 0 ? anchor_ : pos, pos);
  setFocus();
  captured_ = true;
}

void HistoryEdit::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (captured_) {
    // The anchor can be gone in the middle of a drag, as after a Clear; selecting then goes on
    // from the cursor.
    SetSelection(anchor_ < 0 ? cursor_ : anchor_, PositionAt(p));
    return;
  }
  if (pressed_in_selection_ && (event->buttons() & Qt::LeftButton) &&
      (p - pressed_at_).manhattanLength() >= QApplication::startDragDistance()) {
    // Cleared first, because StartDrag returns only when the drag is over, and a later move must
    // not start another.
    pressed_in_selection_ = false;
    StartDrag();
    return;
  }
  int l = 0;
  int h = 0;
  const int pos = PositionAt(p);
  if (!anchorAt(p).isEmpty()) {
    viewport()->setCursor(Qt::PointingHandCursor);
  } else if (GetSelection(l, h) && pos >= l && pos < h) {
    viewport()->setCursor(Qt::ArrowCursor);
  } else {
    viewport()->setCursor(Qt::IBeamCursor);
  }
}

void HistoryEdit::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // A press inside the selection that never became a drag acts as a plain click now: it drops the
  // selection, or with Shift moves its end here.
  if (!captured_ && pressed_in_selection_) {
    const int pos = PositionAt(p);
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    SetSelection(shift ? anchor_ : pos, pos);
    setFocus();
  }
  captured_ = false;
  pressed_in_selection_ = false;
  const QString link = anchorAt(p);
  // A link opens only when pressed and released on the same one, so sliding off it cancels.
  if (!link.isEmpty() && link.toStdString() == pressed_link_ && WhenLink) {
    WhenLink(pressed_link_);
  }
  pressed_link_.clear();
}

// Qt delivers the second press of a double click as this event; treating it as a press keeps quick
// repeated clicks working and leaves out the base class's word selection.
void HistoryEdit::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void HistoryEdit::StartDrag() {
  int l = 0;
  int h = 0;
  if (!GetSelection(l, h)) {
    return;
  }
  auto* mime = new QMimeData;
  const auto object = SelectedObject();
  if (object == nullptr || !ui::PutObjectOnMime(*object, *mime)) {
    const std::u16string text = ToPlainText(*document(), l, h);
    mime->setText(QString::fromStdU16String(text));
    // Text travels in a second format too, beside the plain text other programs read.
    mime->setData(QStringLiteral("wtext"), ui::PlainTextClip(text, "wtext"));
  }
  auto* drag = new QDrag(this);
  drag->setMimeData(mime);
  // Only copying is offered, so a drop target cannot ask for the text to be moved out of the
  // history.
  drag->exec(Qt::CopyAction);
}

// Copy needs the click to be inside the selection, not just a selection somewhere. The object's
// own entries depend only on its being the one thing selected, wherever the click was.
void HistoryEdit::BuildMenu(QMenu& menu, QPoint p) {
  int l = 0;
  int h = 0;
  const int pos = PositionAt(p);
  const bool on_selection = GetSelection(l, h) && pos >= l && pos < h;
  QAction* copy = menu.addAction(QIcon::fromTheme(QStringLiteral("edit-copy")),
                                 QString::fromStdString(appdata::Translate("Copy")));
  copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  copy->setEnabled(on_selection);
  QObject::connect(copy, &QAction::triggered, this, [this] { Copy(); });
  QAction* all = menu.addAction(QString::fromStdString(appdata::Translate("Select all")));
  all->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
  // An empty document still counts one character, its closing paragraph mark.
  all->setEnabled(document()->characterCount() > 1);
  QObject::connect(all, &QAction::triggered, this, [this] { SelectAll(); });
  if (const auto object = SelectedObject()) {
    object->Menu(menu, this);
  }
}

void HistoryEdit::contextMenuEvent(QContextMenuEvent* event) {
  const QPoint at = event->pos();
  ctrls::ExecPopupMenu(*this, event->globalPos(), [&](QMenu& menu) { BuildMenu(menu, at); });
}

void HistoryEdit::keyPressEvent(QKeyEvent* event) {
  const ui::FrameworkKeys keys = ui::FrameworkKeysOf(*event);
  if (keys.key == (ui::K_CTRL | ui::K_C) || keys.key == (ui::K_SHIFT | ui::K_INSERT)) {
    Copy();
    return;
  }
  if (keys.key == (ui::K_CTRL | ui::K_INSERT)) {
    return;  // not a copy key of this view
  }
  if (keys.key == (ui::K_CTRL | ui::K_A)) {
    SelectAll();
  }
  // One key press can carry both a key code and a character; each is tested and passed on by
  // itself, and 0 stands for absent.
  for (uint32_t code : {keys.key, keys.character}) {
    if (code != 0 && IsForwardedKey(code) && WhenKey) {
      int key = static_cast<int>(code);
      WhenKey(key);
    }
  }
  // The scroll bar's keys.
  QAbstractScrollArea::keyPressEvent(event);
}

}  // namespace jwtalk
