// The input editor's input: keys, the input method, the context menu, the mouse and drag and
// drop.
#include "appdata/translation_catalogue.h"
#include "chat/chat_edit.h"
#include "ctrls/popup_menu.h"
#include "ui/key_codes.h"
#include "ui/rich_object_clip.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>

namespace jwtalk {
namespace {

using namespace ui;

// Turns key, input-method, menu, mouse and drag events into caret moves and edits of the text.
// Keys run through keyPressEvent into Key, whose answer says whether the event was consumed; typed
// text goes in through TypeText, deletions go through RemoveChars, and AfterEdit follows a
// finished edit. The mouse handlers share two flags: captured_ while a press extends a selection,
// pressed_in_selection_ while a press on the selection may still become a drag. dragging_self_
// links StartDrag with dropEvent, so a drop of the editor's own selection keeps its objects and is
// removed from its old place once.
constexpr uint32_t K_RETURN = K_DELTA + 0x0D;
constexpr uint32_t K_SHIFT_SPACE = K_SHIFT | K_SPACE;

// Ignores the modifiers, so Ctrl+Enter and Shift+Enter match too; Key then decides which of them
// break the line.
bool IsEnterKey(uint32_t key) { return (key & ~K_MODIFIERS) == K_RETURN; }

QString Tr(const char* key) { return QString::fromStdString(appdata::Translate(key)); }

// The two classes of Ctrl+Backspace and Ctrl+Delete: letters below U+0800, and everything else
// (digits, blanks, punctuation, CJK).
bool IsLetterBelow800(char16_t c) { return c < 0x800 && QChar(c).isLetter(); }
// Blanks and digits share a class, so Ctrl+Backspace behind "abc 123" removes " 123" and leaves
// "abc".
bool SameClass(char16_t a, char16_t b) { return IsLetterBelow800(a) == IsLetterBelow800(b); }

// The caller owns the result until it hands it on; StartDrag passes it to the QDrag, which takes
// it over.
QMimeData* PlainTextMime(const std::u16string& text) {
  auto* mime = new QMimeData;
  mime->setText(QString::fromStdU16String(text));
  mime->setData(QStringLiteral("wtext"), PlainTextClip(text, "wtext"));
  return mime;
}

}  // namespace

// Three quarters of the height, so some of the old page stays in view: 400 pixels give 300.
int ChatEdit::PageStep() const { return std::max(height() * 6 / 8, 8); }

void ChatEdit::TypeText(const std::u16string& text) {
  RemoveSelection();
  // The cursor is read again here because removing the selection may have moved it.
  Insert(GetCursor(), text);
  PlaceCaret(GetCursor(), false);
}

// Answers false when there is nothing to remove; Key then still consumes the key but skips
// AfterEdit. A selection goes first, whatever the direction or word mode.
bool ChatEdit::RemoveChars(bool backward, bool word) {
  if (RemoveSelection()) {
    return true;
  }
  const int cursor = GetCursor();
  // Also keeps the GetChar calls below inside the text.
  if (backward ? cursor == 0 : cursor >= GetLength()) {
    return false;
  }
  // The range [l, h) starts empty at the cursor and grows on one side.
  int l = cursor;
  int h = cursor;
  if (!word) {
    (backward ? l : h) = backward ? PrevCharPos(cursor) : NextCharPos(cursor);
  } else if (backward) {
    const char16_t kind = GetChar(cursor - 1);
    while (l > 0 && SameClass(GetChar(l - 1), kind)) {
      --l;
    }
  } else {
    const char16_t kind = GetChar(cursor);
    while (h < GetLength() && SameClass(GetChar(h), kind)) {
      ++h;
    }
  }
  // A run of non-letters may end inside a surrogate pair: keep the pair whole.
  l = NextCharPos(PrevCharPos(l)) == l ? l : PrevCharPos(l);
  h = PrevCharPos(NextCharPos(h)) == h ? h : NextCharPos(h);
  Remove(l, h - l);
  PlaceCaret(l, false);
  return true;
}

// Caret moves come first so that they work in a read-only editor too; editing starts below the
// IsReadOnly gate. False leaves the key to the caller.
bool ChatEdit::Key(int key_code, int count) {
  const auto key = static_cast<uint32_t>(key_code);
  const bool select = (key & K_SHIFT) != 0;
  // With Shift taken off, a move and its selecting variant share a case, and `select` carries the
  // difference.
  const uint32_t plain = key & ~K_SHIFT;
  switch (plain) {
    case K_PAGEUP:
    case K_PAGEDOWN:
      VertMove(plain == K_PAGEUP ? -PageStep() : PageStep(), select, true);
      return true;
    case K_HOME:
    case K_END:
      // The target is the edge of the wrapped row, not of the paragraph.
      HomeEnd(plain == K_HOME ? 0 : cx, select);
      ScrollIntoCursor(true);
      return true;
    case K_LEFT:
      PlaceCaret(PrevCharPos(GetCursor()), select);
      ScrollIntoCursor(true);
      return true;
    case K_RIGHT:
      PlaceCaret(NextCharPos(GetCursor()), select);
      ScrollIntoCursor(true);
      return true;
    case K_UP:
      if (GetCursor() == 0) {
        // At the very start the key is consumed without effect, or left to the owner when
        // upDownLeaves is set.
        return !upDownLeaves;
      }
      VertMove(-8, select, false);
      return true;
    case K_DOWN:
      if (GetCursor() >= GetLength()) {
        return !upDownLeaves;
      }
      VertMove(8, select, false);
      return true;
    case K_CTRL | K_HOME:
    case K_CTRL | K_PAGEUP:
      PlaceCaret(0, select);
      ScrollIntoCursor(true);
      return true;
    case K_CTRL | K_END:
    case K_CTRL | K_PAGEDOWN:
      PlaceCaret(GetLength(), select);
      ScrollIntoCursor(true);
      return true;
    case K_CTRL | K_LEFT:
      PlaceCaret(PrevWordBound(GetCursor()), select);
      ScrollIntoCursor(true);
      return true;
    case K_CTRL | K_RIGHT:
      PlaceCaret(NextWordBound(GetCursor()), select);
      ScrollIntoCursor(true);
      return true;
    default:
      break;
  }
  if (IsReadOnly()) {
    // The context menu's accelerators that a read-only editor keeps.
    if (key == (K_CTRL | K_C) || key == (K_CTRL | K_INSERT)) {
      Copy();
      return true;
    }
    if (key == (K_CTRL | K_A)) {
      SetSelection(0, GetLength());
      return true;
    }
    return false;
  }
  bool done = true;
  if (IsEnterKey(key)) {
    const uint32_t mods = key & K_MODIFIERS;
    // Shift+Enter breaks in both modes, while enterBreaksLine swaps plain Enter and Ctrl+Enter.
    // Other combinations, such as Ctrl+Shift+Enter, are declined.
    const bool breaks =
        mods == K_SHIFT || (mods == 0 && enterBreaksLine) || (mods == K_CTRL && !enterBreaksLine);
    if (!breaks) {
      return false;
    }
    TypeText(u"\n");
  } else if (key == K_BACKSPACE || key == (K_SHIFT | K_BACKSPACE)) {
    done = RemoveChars(true, false);
  } else if (key == K_DELETE) {
    done = RemoveChars(false, false);
  } else if (key == (K_CTRL | K_BACKSPACE)) {
    done = RemoveChars(true, true);
  } else if (key == (K_CTRL | K_DELETE)) {
    done = RemoveChars(false, true);
  } else if (key == (K_CTRL | K_A)) {
    SetSelection(0, GetLength());
  } else if (key == (K_CTRL | K_C) || key == (K_CTRL | K_INSERT)) {
    Copy();
  } else if (key == (K_CTRL | K_V) || key == (K_SHIFT | K_INSERT)) {
    Paste();
  } else if (key == (K_CTRL | K_X) || key == (K_SHIFT | K_DELETE)) {
    Cut();
  } else if (key == (K_CTRL | K_Y)) {
    Redo();
  } else if (key == (K_CTRL | K_Z)) {
    Undo();
  } else if (key >= K_DELTA && key != K_SHIFT_SPACE) {
    return false;  // a key without a character
  } else {
    // Shift+Space still carries its modifier bit here, so it is mapped to a blank; other keys that
    // get this far are character codes already.
    char32_t c = key == K_SHIFT_SPACE ? U' ' : static_cast<char32_t>(key);
    // Control characters bypass the filter. A filter can refuse a character by returning 0, which
    // the check below declines.
    if (filter && c >= 0x20 && c <= 0xFFFE) {
      c = filter(c);
    }
    if (c < 0x20 || c >= 0x10000) {
      if (c == U'\t' && !IsProcessTab()) {
        return false;
      }
      if (c != U'\t' && c != U'\n' && c != U'\r') {
        return false;
      }
      // Paragraphs are separated by a single newline, so a carriage return is stored as one.
      if (c == U'\r') {
        c = U'\n';
      }
    }
    // A typed U+FFF5 would stand in the text as an object that does not exist.
    if (c == kPlaceholder) {
      c = U' ';
    }
    // An auto-repeat count of 3 inserts the character three times in one insertion.
    TypeText(
        std::u16string(static_cast<std::size_t>(std::max(count, 1)), static_cast<char16_t>(c)));
  }
  if (!done) {
    return true;
  }
  // Commands that leave the text alone, such as Ctrl+A and Ctrl+C, come through here as well, so
  // this call does not prove a change.
  AfterEdit();
  return true;
}

// The key code is tried first, and its character only when Key declined the code. That way
// shortcuts and caret keys win over the text they may carry.
void ChatEdit::keyPressEvent(QKeyEvent* event) {
  const FrameworkKeys keys = FrameworkKeysOf(*event);
  bool consumed = keys.key != 0 && Key(static_cast<int>(keys.key), event->count());
  // Enter is the owner's when the editor leaves it; its character must not break the line.
  if (!consumed && keys.character != 0 && !IsEnterKey(keys.key)) {
    const QString text = event->text();
    if (keys.character >= 0x10000) {
      // A character above U+FFFF arrives whole, as its surrogate pair.
      if (!IsReadOnly()) {
        std::u16string pair = text.toStdU16String();
        std::u16string repeated;
        for (int i = 0; i < std::max(event->count(), 1); ++i) {
          repeated += pair;
        }
        // Key handles a single UTF-16 unit and declines codes from 0x10000 up, so the pair is
        // inserted directly.
        TypeText(repeated);
        AfterEdit();
        consumed = true;
      }
    } else {
      // Rebuilt with the Shift bit, the form Key recognises as Shift+Space.
      const uint32_t ch = (event->modifiers() & Qt::ShiftModifier) && keys.character == U' '
                              ? K_SHIFT_SPACE
                              : keys.character;
      consumed = Key(static_cast<int>(ch), event->count());
    }
  }
  if (!consumed) {
    // An ignored key event goes on to the parent widget, which is how the owner gets an Enter that
    // does not break the line.
    event->ignore();
  }
}

void ChatEdit::inputMethodEvent(QInputMethodEvent* event) {
  // One event can carry both a commit and a new composition, so the commit goes in before preedit_
  // is replaced.
  if (!IsReadOnly() && !event->commitString().isEmpty()) {
    std::u16string text = event->commitString().toStdU16String();
    std::replace(text.begin(), text.end(), kPlaceholder, u' ');
    TypeText(text);
    AfterEdit();
  }
  // The composition never enters the text; paintEvent draws it at the caret.
  preedit_ = event->preeditString();
  update();
  event->accept();
}

QVariant ChatEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
  // CaretRect is not const because measuring fills the height and layout caches.
  auto* self = const_cast<ChatEdit*>(this);
  switch (query) {
    case Qt::ImEnabled:
      return !IsReadOnly();
    case Qt::ImCursorRectangle:
      return self->CaretRect();
    case Qt::ImSurroundingText: {
      // GetLinePos takes a position in the whole text and turns it into the column within the line
      // it returns. The surrounding text is one paragraph, so cursor and anchor are reported as
      // columns.
      int column = GetCursor();
      const int line = GetLinePos(column);
      return QString::fromStdU16String(GetUtf16Line(line));
    }
    case Qt::ImCursorPosition: {
      int column = GetCursor();
      GetLinePos(column);
      return column;
    }
    case Qt::ImAnchorPosition: {
      // A negative anchor means no selection, and the cursor then answers for both.
      int column = GetAnchor() < 0 ? GetCursor() : GetAnchor();
      GetLinePos(column);
      return column;
    }
    default:
      return QWidget::inputMethodQuery(query);
  }
}

void ChatEdit::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // Shows the caret at once instead of waiting for the timer.
  caret_on_ = true;
  caret_timer_.start();
  update();
}

void ChatEdit::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  caret_timer_.stop();
  update();
}

// --- Context menu ---

void ChatEdit::ContextMenu(QMenu& bar) {
  const bool editable = !IsReadOnly();
  const bool selection = IsSelection();
  // Needed for the call only; the menu does not look at the format found.
  int kind = 0;
  auto add = [&](const char* label, bool enabled, QKeySequence keys, std::function<void()> run) {
    QAction* action = bar.addAction(Tr(label));
    action->setEnabled(enabled);
    action->setShortcut(keys);
    // With the editor as context, the connection ends when the editor is destroyed.
    QObject::connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
  };
  // The leading blanks belong to the key that Translate looks up.
  add("  Cut", editable && selection, QKeySequence(Qt::CTRL | Qt::Key_X), [this] {
    Cut();
    AfterEdit();
  });
  add("  Copy", selection, QKeySequence(Qt::CTRL | Qt::Key_C), [this] { Copy(); });
  add("  Paste", editable && ClipboardHasPasteData(kind), QKeySequence(Qt::CTRL | Qt::Key_V),
      [this] {
        Paste();
        AfterEdit();
      });
  add("  Delete", editable && selection, QKeySequence(Qt::Key_Delete), [this] {
    RemoveSelection();
    AfterEdit();
  });
  bar.addSeparator();
  add("  Select all", GetLength() > 0, QKeySequence(Qt::CTRL | Qt::Key_A),
      [this] { SetSelection(0, GetLength()); });
  if (WhenMenuExtra) {
    WhenMenuExtra(bar);
  }
}

void ChatEdit::contextMenuEvent(QContextMenuEvent* event) {
  setFocus();
  const int pos = GetMousePos(event->pos());
  int l = 0;
  int h = 0;
  // A click within the selection or at either end keeps it, so the menu's commands can act on it.
  if (!GetSelection(l, h) || pos < l || pos > h) {
    PlaceCaret(pos, false);
  }
  ctrls::ExecPopupMenu(*this, event->globalPos(), [this](QMenu& menu) { ContextMenu(menu); });
}

// --- Mouse ---

bool ChatEdit::PressOnSelection(int pos, bool hit_char) const {
  int l = 0;
  int h = 0;
  if (!GetSelection(l, h)) {
    return false;
  }
  // The far end h counts only when a character was hit. With 2 to 5 selected, the right half of
  // character 4 gives position 5 with a hit and is inside; the empty space behind the row gives 5
  // without one and is outside.
  return l <= pos && (hit_char ? pos <= h : pos < h);
}

void ChatEdit::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    return;
  }
  if (last_double_.isValid() && last_double_.elapsed() < QApplication::doubleClickInterval()) {
    // The third click: the whole line with its line break.
    last_double_.invalidate();
    int column = GetCursor();
    const int line = GetLinePos(column);
    const int start = GetPos(line, 0);
    // The extra 1 takes in the line break. The last line has none, hence the limit: start 17 and
    // length 3 in a text of 20 give 20, not 21.
    SetSelection(start, std::min(start + GetLineLength(line) + 1, GetLength()));
    return;
  }
  setFocus();
  bool hit = false;
  const QPoint p = event->position().toPoint();
  const int pos = GetMousePos(p, &hit);
  pressed_at_ = p;
  // The selection stays until it is clear whether this is a drag or a click; mouseReleaseEvent
  // places the caret for a click.
  if (PressOnSelection(pos, hit)) {
    pressed_in_selection_ = true;
    return;
  }
  const int object = ObjectAt(p);
  if (object >= 0) {
    // An object is one unit of text. captured_ stays false, so moving the mouse does not change
    // this selection.
    SetSelection(object, object + 1);
    return;
  }
  PlaceCaret(pos, (event->modifiers() & Qt::ShiftModifier) != 0);
  captured_ = true;
}

void ChatEdit::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (captured_) {
    PlaceCaret(GetMousePos(p), true);
    return;
  }
  if (pressed_in_selection_ && (event->buttons() & Qt::LeftButton) &&
      (p - pressed_at_).manhattanLength() >= QApplication::startDragDistance()) {
    // Cleared before StartDrag, which does not return until the drag ends, so that a later release
    // does not collapse the selection.
    pressed_in_selection_ = false;
    StartDrag();
  }
}

void ChatEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (!captured_ && pressed_in_selection_) {
    PlaceCaret(GetMousePos(event->position().toPoint()),
               (event->modifiers() & Qt::ShiftModifier) != 0);
    setFocus();
  }
  captured_ = false;
  pressed_in_selection_ = false;
}

void ChatEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    return;
  }
  last_double_.start();
  int l = 0;
  int h = 0;
  // The first click has already put the cursor at the word.
  GetWordSelection(GetCursor(), l, h);
  SetSelection(l, h);
}

void ChatEdit::wheelEvent(QWheelEvent* event) {
  // Qt reports 120 for one notch of a usual wheel, and a notch scrolls three text lines: 240 at a
  // font height of 16 moves 96 pixels up.
  const int notches = event->angleDelta().y() / 120;
  ScrollBar().setValue(ScrollPos() - notches * 3 * QFontMetrics(font_).height());
}

// --- Drag and drop ---

void ChatEdit::StartDrag() {
  int l = 0;
  int h = 0;
  if (!GetSelection(l, h)) {
    return;
  }
  auto* drag = new QDrag(this);
  drag->setMimeData(PlainTextMime(GetPlainText(l, h - l)));
  // exec returns after the drop, so dropEvent sees this flag while it runs.
  dragging_self_ = true;
  const Qt::DropAction result = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
  dragging_self_ = false;
  // A drop inside this editor reports a copy, so this removes the selection after a move to some
  // other target.
  if (result == Qt::MoveAction && IsSelection()) {
    RemoveSelection();
    AfterEdit();
  }
}

void ChatEdit::DropText(int pos, const QMimeData& mime, bool own, bool& move) {
  // The edits below may scroll the view; the old position is put back at the end.
  const int scroll = ScrollPos();
  const int serial_before = undoSerial;
  std::u16string text;
  std::vector<Object> objects;
  if (own) {
    int l = 0;
    int h = 0;
    if (!GetSelection(l, h)) {
      return;
    }
    text = GetRange(l, h - l, objects);
    // Dropped onto itself, the selection is taken out and put back at its start, so the text stays
    // the same.
    if (pos >= l && pos < h) {
      move = false;
      pos = l;
      RemoveSelection();
    } else if (move) {
      if (l < pos) {
        // The removal shifts what lies behind it: moving 2 to 5 to position 9 inserts at 6.
        pos -= h - l;
      }
      RemoveSelection();
      move = false;
    }
  } else {
    text = mime.text().toStdU16String();
    // Text from elsewhere brings no objects, so its placeholders become blanks.
    std::replace(text.begin(), text.end(), kPlaceholder, u' ');
    if (text.empty()) {
      return;
    }
  }
  // One undo step: the insertion shares the serial of the removal before it.
  const int serial = undoSerial != serial_before ? undoSerial - 1 : undoSerial++;
  // When a removal raised undoSerial from 7 to 8, this record gets 7 as well, and the two are
  // undone together.
  TakeUndo({serial, pos, static_cast<int>(text.size()), {}, {}, true});
  const bool was_quiet = quiet;
  quiet = true;
  InsertWithObjects(pos, text, objects);
  // Restored rather than cleared, so a caller that had set it keeps it.
  quiet = was_quiet;
  // Must precede setValue, which clamps to the bar's current range.
  SetSb();
  ScrollBar().setValue(scroll);
  setFocus();
  SetSelection(pos, pos + static_cast<int>(text.size()));
  UpdateIsEmpty();
  if (WhenAction) {
    WhenAction();
  }
}

void ChatEdit::dragEnterEvent(QDragEnterEvent* event) {
  if (!IsReadOnly() && (event->mimeData()->hasText() || dragging_self_)) {
    event->acceptProposedAction();
  }
}

void ChatEdit::dragMoveEvent(QDragMoveEvent* event) {
  const QPoint p = event->position().toPoint();
  const int pos = GetMousePos(p);
  // Repaints only when the drop marker really moves.
  if (pos != drop_pos_) {
    drop_pos_ = pos;
    update();
  }
  // Near the edges the view scrolls by 16 pixels.
  if (p.y() < 16) {
    ScrollBar().setValue(ScrollPos() - 16);
  } else if (p.y() > height() - 16) {
    ScrollBar().setValue(ScrollPos() + 16);
  }
  event->acceptProposedAction();
}

void ChatEdit::dragLeaveEvent(QDragLeaveEvent*) {
  // -1 means no marker; paintEvent then draws none.
  drop_pos_ = -1;
  SetSb();
  update();
}

void ChatEdit::dropEvent(QDropEvent* event) {
  drop_pos_ = -1;
  const bool own = dragging_self_ && event->source() == this;
  bool move = event->dropAction() == Qt::MoveAction;
  DropText(GetMousePos(event->position().toPoint()), *event->mimeData(), own, move);
  // The own move is done here; the drag must not remove the selection again.
  event->setDropAction(own ? Qt::CopyAction : event->dropAction());
  event->accept();
  update();
}

}  // namespace jwtalk
