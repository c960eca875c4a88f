/*
 * Edits text in which each embedded object takes one placeholder character, with the object itself
 * kept beside the text in the entry of its line. The base control calls the hooks around each
 * change: PreInsert and PreRemove move the objects while the old text can still be read, and the
 * Post hooks bring the empty state and the scroll bar up to date. Changes are recorded for Undo
 * and Redo unless quiet is set, which marks compound edits that keep their own records. Cached
 * line measures are marked with -1 whenever they no longer hold.
 */
#include "chat/chat_edit.h"

#include "ui/rich_object_clip.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <algorithm>

namespace jwtalk {
namespace {

// A placeholder coming from outside has no object entry behind it and would throw off the pairing
// of characters and objects. Each becomes one space, so the length stays the same.
std::u16string WithoutPlaceholders(std::u16string text) {
  std::replace(text.begin(), text.end(), ChatEdit::kPlaceholder, u' ');
  return text;
}

}  // namespace

ChatEdit::ChatEdit(QWidget* parent) : ui::TextCtrl(parent) {
  font_.setFamily(QStringLiteral("tahoma"));
  font_.setPixelSize(15);
  setAttribute(Qt::WA_InputMethodEnabled);
  setAcceptDrops(true);
  setCursor(Qt::IBeamCursor);
  ScrollBar().setSingleStep(8);
  // The caret is drawn where the cursor is: a repaint places it.
  QObject::connect(&ScrollBar(), &QScrollBar::valueChanged, this, [this] {
    updateMicroFocus();
    update();
  });
  // The flash time covers a whole on and off cycle and the timer marks each half: 1000 ms gives
  // 500. The lower bound keeps the timer from firing without pause.
  caret_timer_.setInterval(std::max(QApplication::cursorFlashTime() / 2, 100));
  QObject::connect(&caret_timer_, &QTimer::timeout, this, [this] {
    caret_on_ = !caret_on_;
    update(CaretRect());
  });
}

ChatEdit::~ChatEdit() = default;

ChatEdit& ChatEdit::SetMargins(int m) {
  marginLeft = marginTop = marginRight = marginBottom = m;
  MarkAllStale();
  SetSb();
  PlaceCaret(GetCursor(), false);
  update();
  return *this;
}

void ChatEdit::SetFont(const QFont& font) {
  font_ = font;
  Relayout();
}

void ChatEdit::Relayout() {
  ClearSelection();
  // The caches are marked before the scroll bar and the cursor are placed, so that neither works
  // from measures taken with the old font.
  MarkAllStale();
  SetSb();
  ScrollIntoCursor(true);
  update();
}

void ChatEdit::MarkAllStale() {
  for (LineInfo& info : lines) {
    info.cx = -1;
  }
  total_height_ = -1;
  last_layout_.line = -1;
}

void ChatEdit::InvalidateLine(int line) {
  if (line >= 0 && line < static_cast<int>(lines.size())) {
    lines[line].cx = -1;
  }
  total_height_ = -1;
  last_layout_.line = -1;
}

// --- Content ---

void ChatEdit::InsertText(const std::u16string* text) {
  std::u16string content;
  if (text != nullptr) {
    // A null pointer means paste: the text then comes from the clipboard.
    content = *text;
  } else if (const QMimeData* mime = QApplication::clipboard()->mimeData()) {
    content = mime->text().toStdU16String();
  }
  if (!IsReadOnly() && !content.empty()) {
    content = WithoutPlaceholders(std::move(content));
    RemoveSelection();
    Insert(GetCursor(), content);
    PlaceCaret(GetCursor(), false);
  }
  if (WhenAction) {
    WhenAction();
  }
}

void ChatEdit::InsertFaceCode(const std::u16string& code) {
  const std::u16string text = code + u" ";
  InsertText(&text);
}

void ChatEdit::InsertObject(const Object& object, int pos, bool record) {
  pos = std::clamp(pos, 0, GetLength());
  if (record) {
    TakeUndo({undoSerial++, pos, 1, {}, {}, true});
    // The record has just been taken by hand, so PreInsert is kept from adding a second one for
    // the same character.
    quiet = true;
  }
  int column = pos;
  const int line = GetLinePos(column);
  // Objects at or behind the insertion point move one column here, because PreInsert returns early
  // for a lone placeholder. The new entry is added before Insert, so the character never stands in
  // the text without its object.
  for (ObjectEntry& entry : lines[line].objects) {
    if (entry.column >= column) {
      ++entry.column;
    }
  }
  lines[line].objects.push_back({column, object});
  Insert(pos, std::u16string(1, kPlaceholder));
  ScrollIntoCursor(true);
  if (record) {
    quiet = false;
  }
}

void ChatEdit::ReplaceWithObject(Object object, int line, int column, int count) {
  quiet = true;
  const int pos = GetPos(line, column);
  count = std::clamp(count, 0, GetLength() - pos);
  UndoRecord removed{undoSerial, pos, count, {}, {}, false};
  // The removed text and its objects have to be read before Remove takes them away.
  removed.text = GetRange(pos, count, removed.objects);
  TakeUndo(std::move(removed));
  // Both records carry the same serial, which rises only after the second, so one Undo takes the
  // object out and puts the old text back. The removal goes through TakeUndo, which has already
  // dropped the records that could be redone.
  undo.push_back({undoSerial, pos, 1, {}, {}, true});
  undoPos = static_cast<int>(undo.size());
  ++undoSerial;
  // A cursor inside the range ends behind the object, one behind it keeps its place.
  Remove(pos, count);
  InsertObject(object, pos, false);
  ScrollIntoCursor(true);
  quiet = false;
  SetSb();
  update();
}

void ChatEdit::ReplaceSelectionWithObject(const Object& object) {
  int l = 0;
  int h = 0;
  GetSelection(l, h);
  int column = l;
  const int line = GetLinePos(column);
  ReplaceWithObject(object, line, column, h - l);
  UpdateIsEmpty();
}

std::u16string ChatEdit::GetRange(int pos, int count, std::vector<Object>& objects) const {
  std::u16string out;
  pos = std::clamp(pos, 0, GetLength());
  count = std::min(count, GetLength() - pos);
  int column = pos;
  int line = GetLinePos(column);
  while (count > 0 && line < GetLineCount()) {
    // A line break counts as one character. From position 1 with count 3 in the lines "ab" and
    // "cd", this takes "b", the break and "c".
    const int n = std::min(GetLineLength(line) - column, count);
    out.append(GetUtf16Line(line), column, n);
    std::vector<const ObjectEntry*> found;
    for (const ObjectEntry& entry : lines[line].objects) {
      if (entry.column >= column && entry.column < column + n) {
        found.push_back(&entry);
      }
    }
    // Entries lie in the order they were added, not by column. Callers match the objects to the
    // placeholders in sequence, so they are sorted first.
    std::sort(found.begin(), found.end(),
              [](const ObjectEntry* a, const ObjectEntry* b) { return a->column < b->column; });
    for (const ObjectEntry* entry : found) {
      objects.push_back(entry->object);
    }
    count -= n;
    if (count == 0) {
      break;
    }
    out.push_back(u'\n');
    --count;
    ++line;
    column = 0;
  }
  return out;
}

std::u16string ChatEdit::GetPlainText(int pos, int count) const {
  if (count < 0) {
    count = GetLength() - pos;
  }
  std::vector<Object> objects;
  const std::u16string range = GetRange(pos, count, objects);
  if (objects.empty()) {
    return range;
  }
  std::u16string out;
  std::size_t next = 0;
  for (char16_t c : range) {
    // Objects are used up in the order of their placeholders; a placeholder left over once they
    // run out is copied as it is.
    if (c == kPlaceholder && next < objects.size()) {
      out += ui::ObjectWText(*objects[next++]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

const ChatEdit::ObjectEntry* ChatEdit::FindObject(int line, int column) const {
  for (const ObjectEntry& entry : lines[line].objects) {
    if (entry.column == column) {
      return &entry;
    }
  }
  return nullptr;
}

// --- The text's hooks ---

void ChatEdit::PreInsert(int pos, const std::u16string& text) {
  if (!quiet) {
    // The record holds only place and length; Toggle fetches the text itself when the insertion is
    // undone.
    TakeUndo({undoSerial++, pos, static_cast<int>(text.size()), {}, {}, true});
  }
  if (text.size() == 1 && text[0] == kPlaceholder) {
    return;
  }
  int column = pos;
  const int line = GetLinePos(column);
  int n = 0;
  int column_after = column;
  // This finds the column where the inserted text ends. Inserting "xy", a break and "z" at column
  // 1 gives one new line and end column 1, so an object at column 3 moves to column 3 of the new
  // line. Control characters other than tab are not counted.
  for (char16_t c : text) {
    if (c == u'\n') {
      ++n;
      column_after = 0;
    } else if (c >= 0x20 || c == u'\t') {
      ++column_after;
    }
  }
  if (n > 0) {
    lines.insert(lines.begin() + line + 1, n, LineInfo());
    total_height_ = -1;
    last_layout_.line = -1;
  }
  auto& source = lines[line].objects;
  std::vector<ObjectEntry> moved;
  for (auto it = source.begin(); it != source.end();) {
    if (it->column >= column) {
      moved.push_back({it->column + column_after - column, it->object});
      it = source.erase(it);
    } else {
      ++it;
    }
  }
  // Without a line break this is the same list as source, which is why the moved entries are
  // collected apart and added only after the loop.
  auto& target = lines[line + n].objects;
  target.insert(target.end(), moved.begin(), moved.end());
}

void ChatEdit::PostInsert(int pos, const std::u16string& text) {
  UpdateIsEmpty();
  if (text.size() == 1 && text[0] == kPlaceholder) {
    return;
  }
  if (!quiet) {
    int column = pos;
    const int line = GetLinePos(column);
    const int n = static_cast<int>(std::count(text.begin(), text.end(), u'\n'));
    if (WhenLinesChanged) {
      // An insertion with n breaks touches the line it began in and the n lines after it.
      WhenLinesChanged(*this, line, n + 1);
    }
    SetSb();
  }
}

void ChatEdit::PreRemove(int pos, int size) {
  if (!quiet) {
    UndoRecord record{undoSerial++, pos, size, {}, {}, false};
    record.text = GetRange(pos, size, record.objects);
    TakeUndo(std::move(record));
  }
  int column = pos;
  const int line = GetLinePos(column);
  const int d = std::min(GetLineLength(line) - column, size);
  auto& own = lines[line].objects;
  std::erase_if(own, [&](const ObjectEntry& e) { return e.column >= column && e.column < column + d; });
  // The removal stays within one line, so the objects behind it just move left by its length.
  if (size == d) {
    for (ObjectEntry& entry : own) {
      if (entry.column >= column) {
        entry.column -= d;
      }
    }
    return;
  }
  // The rest of the first line and its break are taken off, then whole lines, until rest is the
  // end column in the last line touched. Removing 6 characters from position 1 of "abc", "de",
  // "fgh" leaves rest 0 on the third line, and an object at column 2 there moves to column 3 of
  // the first.
  int rest = size - (d + 1);
  int last = line + 1;
  while (last < GetLineCount() - 1 && rest > GetLineLength(last)) {
    rest -= GetLineLength(last) + 1;
    ++last;
  }
  const int end_column = rest;
  for (const ObjectEntry& entry : lines[last].objects) {
    if (entry.column >= end_column) {
      own.push_back({column + entry.column - end_column, entry.object});
    }
  }
  for (int i = line + 1; i <= last; ++i) {
    lines[i].objects.clear();
  }
}

void ChatEdit::PostRemove(int pos, int) {
  UpdateIsEmpty();
  if (!quiet) {
    int column = pos;
    const int line = GetLinePos(column);
    if (WhenLinesChanged) {
      WhenLinesChanged(*this, line, 1);
    }
    SetSb();
  }
}

void ChatEdit::InsertLines(int, int count) {
  // PreInsert adds the entries for inserted line breaks itself, so this hook only supplies the
  // first line of an empty list; adding more here would count them twice.
  if (count == 1 && lines.empty()) {
    lines.emplace_back();
    total_height_ = -1;
    last_layout_.line = -1;
  }
}

void ChatEdit::RemoveLines(int line, int count) {
  lines.erase(lines.begin() + line, lines.begin() + line + count);
  total_height_ = -1;
  last_layout_.line = -1;
}

void ChatEdit::ClearLines() {
  // A full clear outside a quiet edit drops the history too, since its positions refer to text
  // that is gone.
  if (!quiet) {
    undo.clear();
    undoPos = 0;
    undoSerial = 0;
  }
  lines.clear();
  total_height_ = -1;
  last_layout_.line = -1;
  isEmpty = true;
  if (WhenContentChange) {
    WhenContentChange(false);
  }
}

void ChatEdit::SelectionChanged() {}

void ChatEdit::UpdateIsEmpty() {
  const bool empty = GetLength() == 0;
  // Listeners hear only of a change between empty and filled, not of each edit.
  if (empty != isEmpty) {
    isEmpty = empty;
    if (WhenContentChange) {
      WhenContentChange(!empty);
    }
  }
}

// --- Undo ---

void ChatEdit::TakeUndo(UndoRecord record) {
  // A new edit ends the chance to redo: records from undoPos on describe a text that will not come
  // back.
  undo.erase(undo.begin() + undoPos, undo.end());
  undo.push_back(std::move(record));
  undoPos = static_cast<int>(undo.size());
}

void ChatEdit::InsertWithObjects(int pos, const std::u16string& text,
                                 const std::vector<Object>& objects) {
  const bool was_quiet = quiet;
  quiet = true;
  std::size_t next = 0;
  std::size_t b = 0;
  // The loop runs one step past the end to write the last run. For "ab", a placeholder and "c" it
  // inserts "ab" at step 2, then the object, and "c" at step 4. A placeholder without an object is
  // left out.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != kPlaceholder) {
      continue;
    }
    if (i > b) {
      pos += Insert(pos, text.substr(b, i - b));
    }
    if (i < text.size()) {
      if (next < objects.size()) {
        InsertObject(objects[next++], pos, false);
        ++pos;
      }
    }
    b = i + 1;
  }
  // Undo and Redo call this with quiet already set, so the former value is restored instead of
  // false.
  quiet = was_quiet;
}

// A record holds its text only while that text is out of the document. Each call swaps the two
// states, so Undo and Redo share this code, and the result is where the cursor goes.
int ChatEdit::Toggle(UndoRecord& record) {
  if (record.present) {
    record.objects.clear();
    record.text = GetRange(record.pos, record.len, record.objects);
    record.present = false;
    Remove(record.pos, record.len);
    return record.pos;
  }
  InsertWithObjects(record.pos, record.text, record.objects);
  record.text.clear();
  record.objects.clear();
  record.present = true;
  return record.pos + record.len;
}

void ChatEdit::Undo() {
  if (undo.empty() || undoPos == 0) {
    return;
  }
  quiet = true;
  --undoPos;
  const int serial = undo[undoPos].serial;
  int result = GetCursor();
  while (true) {
    // The step back went one record too far, into an older edit, so undoPos returns to just behind
    // it. All records of one serial are undone together, the newest first.
    if (undo[undoPos].serial != serial) {
      ++undoPos;
      break;
    }
    result = Toggle(undo[undoPos]);
    if (undoPos == 0) {
      break;
    }
    --undoPos;
  }
  SetCursorAnchor(result, -1);
  quiet = false;
  AfterEdit();
}

void ChatEdit::Redo() {
  if (undo.empty() || undoPos >= static_cast<int>(undo.size())) {
    return;
  }
  quiet = true;
  const int serial = undo[undoPos].serial;
  int result = GetCursor();
  // Redo runs forward through the same group, because each record's position assumes that the ones
  // before it are in place.
  while (undoPos < static_cast<int>(undo.size()) && undo[undoPos].serial == serial) {
    result = Toggle(undo[undoPos]);
    ++undoPos;
  }
  SetCursorAnchor(result, -1);
  quiet = false;
  AfterEdit();
}

// Undo and Redo edit with quiet set, which keeps the Post hooks from updating the scroll bar, so
// it is done once here.
void ChatEdit::AfterEdit() {
  SetModified();
  SetSb();
  ScrollIntoCursor(true);
  update();
  if (WhenAction) {
    WhenAction();
  }
}

// --- Clipboard ---

void ChatEdit::Copy() {
  int l = 0;
  int h = 0;
  if (!GetSelection(l, h)) {
    return;
  }
  const std::u16string text = GetPlainText(l, h - l);
  if (!text.empty()) {
    QApplication::clipboard()->setText(QString::fromStdU16String(text));
  }
}

void ChatEdit::Cut() {
  if (!IsReadOnly() && IsSelection()) {
    // The copy has to come first, as it reads the selection that the next line removes.
    Copy();
    RemoveSelection();
  }
}

QByteArray ChatEdit::GetSelectionData(const std::string& format) const {
  int l = 0;
  int h = 0;
  if (!GetSelection(l, h)) {
    return {};
  }
  // A selection of exactly one object is handed over as the object's own data, whatever format was
  // asked; anything else goes out as plain text.
  if (h - l == 1 && GetChar(l) == kPlaceholder) {
    int column = l;
    const int line = GetLinePos(column);
    if (const ObjectEntry* entry = FindObject(line, column)) {
      return entry->object->Write();
    }
  }
  return ui::PlainTextClip(GetPlainText(l, h - l), format);
}

}  // namespace jwtalk
