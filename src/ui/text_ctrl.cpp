/*
 * Stores the text as lines without their line feeds and maps absolute positions to line and column
 * and back. Insert and Remove locate the edit with GetLinePos, splice the line strings, carry
 * cursor and anchor along and then tell a derived class through the virtual hooks; RemoveSelection
 * goes through Remove. The word and character steps read the text through GetChar alone. Two
 * invariants hold it together: lines_ has at least one line, and total_ equals all line lengths
 * plus one for each feed between lines.
 */
#include "ui/text_ctrl.h"

#include <QApplication>
#include <QChar>
#include <QPalette>
#include <QResizeEvent>

#include <algorithm>

namespace ui {
namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

// The scroll bar is both a member and a Qt child. Members are destroyed before the QWidget base,
// so the bar has left the child list by the time the base deletes its children.
TextCtrl::TextCtrl(QWidget* parent) : QWidget(parent), sb_(Qt::Vertical, this) {
  const QPalette p = QApplication::palette();
  colors_[INK_NORMAL] = p.color(QPalette::Text);
  colors_[INK_DISABLED] = p.color(QPalette::Disabled, QPalette::Text);
  colors_[INK_SELECTED] = p.color(QPalette::HighlightedText);
  colors_[PAPER_NORMAL] = p.color(QPalette::Base);
  colors_[PAPER_READONLY] = p.color(QPalette::Window);
  colors_[PAPER_SELECTED] = p.color(QPalette::Highlight);
  sb_.hide();
  setFocusPolicy(Qt::StrongFocus);
}

int TextCtrl::GetLinePos(int& pos) const {
  pos = std::clamp(pos, 0, total_);
  // Edits and lookups stay near each other: start from the line found last.
  int line = 0;
  int start = 0;
  if (hint_line_ < GetLineCount() && pos >= hint_start_) {
    line = hint_line_;
    start = hint_start_;
  }
  const int last = GetLineCount() - 1;
  while (line < last && pos - start > GetLineLength(line)) {
    start += GetLineLength(line) + 1;
    ++line;
  }
  hint_line_ = line;
  hint_start_ = start;
  pos -= start;
  return line;
}

int TextCtrl::GetPos(int line, int column) const {
  line = std::clamp(line, 0, GetLineCount() - 1);
  int pos = 0;
  for (int i = 0; i < line; ++i) {
    pos += GetLineLength(i) + 1;
  }
  return pos + std::clamp(column, 0, GetLineLength(line));
}

std::u16string TextCtrl::Get(int pos, int count) const {
  std::u16string out;
  int column = pos;
  int line = GetLinePos(column);
  count = std::min(count, total_ - pos);
  while (count > 0 && line < GetLineCount()) {
    const int n = std::min(GetLineLength(line) - column, count);
    out.append(lines_[line], column, n);
    count -= n;
    // The feed is added only while units are still wanted, so a range ending at a line's end stops
    // before it. For "ab\ncd", Get(1, 3) takes "b", the feed and "c".
    if (count > 0) {
      out.push_back(u'\n');
      --count;
    }
    ++line;
    column = 0;
  }
  return out;
}

char16_t TextCtrl::GetChar(int pos) const {
  if (pos < 0 || pos >= total_) {
    return 0;
  }
  int column = pos;
  const int line = GetLinePos(column);
  // GetLinePos puts the column at the line's length exactly when the position is that of the feed.
  return column < GetLineLength(line) ? lines_[line][column] : u'\n';
}

int TextCtrl::Insert(int pos, const std::u16string& text) {
  pos = std::clamp(pos, 0, total_);
  if (text.empty()) {
    return 0;
  }
  PreInsert(pos, text);
  ForgetLineHint();
  int column = pos;
  const int line = GetLinePos(column);
  std::vector<std::u16string> pieces;
  std::size_t b = 0;
  // Running i up to the size itself closes the last piece, which is empty when the text ends in a
  // feed. So n feeds give n + 1 pieces.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == u'\n') {
      pieces.emplace_back(text, b, i - b);
      b = i + 1;
    }
  }
  // The tail is copied before the line is cut, then put behind the last piece. Inserting "x\ny" at
  // 1 into "ab" gives "ax" and "yb".
  const std::u16string tail = lines_[line].substr(column);
  lines_[line].resize(column);
  lines_[line] += pieces.front();
  const int added = static_cast<int>(pieces.size()) - 1;
  if (added > 0) {
    lines_.insert(lines_.begin() + line + 1, pieces.begin() + 1, pieces.end());
  }
  lines_[line + added] += tail;
  ForgetLineHint();
  const int len = static_cast<int>(text.size());
  total_ += len;
  // A cursor at the insertion point ends up behind the text, as typing wants it.
  if (cursor_ >= pos) {
    cursor_ += len;
  }
  // An anchor exactly at pos stays in front of the new text, unlike the cursor. The value -1 is
  // never above pos, so "no anchor" survives.
  if (anchor_ > pos) {
    anchor_ += len;
  }
  // By now the text, total_, cursor and anchor are final, so hooks may read them. InsertLines
  // precedes InvalidateLine so that per-line data of a derived class has entries for the new
  // lines.
  if (added > 0) {
    InsertLines(line + 1, added);
  }
  for (int i = line; i <= line + added; ++i) {
    InvalidateLine(i);
  }
  PostInsert(pos, text);
  return len;
}

void TextCtrl::Remove(int pos, int size) {
  pos = std::clamp(pos, 0, total_);
  // Since pos is clamped first, the difference is never negative; a size reaching past the end is
  // cut to what is left.
  size = std::min(size, total_ - pos);
  if (size <= 0) {
    return;
  }
  PreRemove(pos, size);
  ForgetLineHint();
  int column = pos;
  const int line = GetLinePos(column);
  int end_column = pos + size;
  const int end_line = GetLinePos(end_column);
  // Joins what precedes the range with what follows it, also when both lie in one line. Remove(1,
  // 3) on "ab\ncd" leaves "a" + "d", and the second line is then erased.
  lines_[line] = lines_[line].substr(0, column) + lines_[end_line].substr(end_column);
  if (end_line > line) {
    lines_.erase(lines_.begin() + line + 1, lines_.begin() + end_line + 1);
  }
  total_ -= size;
  // The search for the end left the hint on end_line, which may just have been erased.
  ForgetLineHint();
  // Positions behind the range move back by its size, those inside fall to its start, the rest
  // stay. For Remove(2, 3), 7 becomes 4, 4 becomes 2, and an anchor of -1 is untouched.
  auto shift = [&](int& p) {
    if (p > pos + size) {
      p -= size;
    } else if (p > pos) {
      p = pos;
    }
  };
  shift(cursor_);
  shift(anchor_);
  if (end_line > line) {
    RemoveLines(line + 1, end_line - line);
  }
  InvalidateLine(line);
  PostRemove(pos, size);
}

// Bypasses Remove, so PreRemove, PostRemove and SelectionChanged do not run. Derived classes
// follow through ClearLines, InsertLines and SetSb, called in that order.
void TextCtrl::ClearText() {
  ClearLines();
  ForgetLineHint();
  lines_.assign(1, std::u16string());
  total_ = 0;
  cursor_ = 0;
  anchor_ = -1;
  InsertLines(0, 1);
  SetSb();
  update();
}

bool TextCtrl::GetSelection(int& l, int& h) const {
  if (anchor_ < 0 || anchor_ == cursor_) {
    l = h = cursor_;
    return false;
  }
  l = std::min(anchor_, cursor_);
  h = std::max(anchor_, cursor_);
  return true;
}

bool TextCtrl::IsSelection() const { return anchor_ >= 0 && anchor_ != cursor_; }

// A negative anchor is clamped to 0 here and does not mean "no selection", as it does in
// SetCursorAnchor.
void TextCtrl::SetSelection(int anchor, int cursor) {
  anchor_ = std::clamp(anchor, 0, total_);
  cursor_ = std::clamp(cursor, 0, total_);
  SelectionChanged();
  update();
}

void TextCtrl::ClearSelection() {
  if (anchor_ >= 0) {
    anchor_ = -1;
    SelectionChanged();
    update();
  }
}

bool TextCtrl::RemoveSelection() {
  int l = 0;
  int h = 0;
  if (!GetSelection(l, h)) {
    return false;
  }
  // Cursor and anchor are settled before Remove, so its hooks already see the selection gone and
  // the cursor in its final place.
  anchor_ = -1;
  cursor_ = l;
  Remove(l, h - l);
  SelectionChanged();
  return true;
}

bool TextCtrl::IsLetterClass(char16_t c) {
  // The limit also keeps surrogates out, so the word loops can step by single units without
  // splitting a pair.
  return c < 0x800 && (QChar(c).isLetterOrNumber() || c == u'_');
}

// In "foo  bar", position 8 goes to 5, and 5 goes over both blanks to 0. A line feed is neither
// blank nor letter, so it is a step of its own.
int TextCtrl::PrevWordBound(int pos) const {
  pos = std::clamp(pos, 0, total_);
  if (pos == 0) {
    return 0;
  }
  // Blanks before the word go with it.
  while (pos > 0 && (GetChar(pos - 1) == u' ' || GetChar(pos - 1) == u'\t')) {
    --pos;
  }
  if (pos > 0 && IsLetterClass(GetChar(pos - 1))) {
    while (pos > 0 && IsLetterClass(GetChar(pos - 1))) {
      --pos;
    }
    return pos;
  }
  return pos > 0 ? PrevCharPos(pos) : 0;
}

// Here the blanks behind the word are skipped, so the result is the start of what follows: in "foo
// bar", 0 leads to 5.
int TextCtrl::NextWordBound(int pos) const {
  pos = std::clamp(pos, 0, total_);
  if (pos >= total_) {
    return total_;
  }
  if (IsLetterClass(GetChar(pos))) {
    while (pos < total_ && IsLetterClass(GetChar(pos))) {
      ++pos;
    }
  } else {
    pos = NextCharPos(pos);
  }
  while (pos < total_ && (GetChar(pos) == u' ' || GetChar(pos) == u'\t')) {
    ++pos;
  }
  return pos;
}

// Looks at the character behind pos: in "ab cd", position 2 selects the blank, 2 to 3. On a feed
// or at the end of the text the range stays empty.
void TextCtrl::GetWordSelection(int pos, int& l, int& h) const {
  pos = std::clamp(pos, 0, total_);
  l = h = pos;
  if (pos < total_ && IsLetterClass(GetChar(pos))) {
    while (l > 0 && IsLetterClass(GetChar(l - 1))) {
      --l;
    }
    while (h < total_ && IsLetterClass(GetChar(h))) {
      ++h;
    }
  } else if (pos < total_ && GetChar(pos) != u'\n') {
    h = NextCharPos(pos);
  }
}

void TextCtrl::SetColor(int index, const QColor& color) {
  colors_[index] = color;
  update();
}

void TextCtrl::NoBackground(bool on) {
  no_background_ = on;
  update();
}

// isHidden reflects the bar's own state, so the width is right even while the control itself is
// not yet on screen.
int TextCtrl::ClientWidth() const { return width() - (sb_.isHidden() ? 0 : sb_.width()); }

int TextCtrl::PrevCharPos(int pos) const {
  if (pos <= 0) {
    return 0;
  }
  --pos;
  if (pos > 0 && IsLowSurrogate(GetChar(pos)) && IsHighSurrogate(GetChar(pos - 1))) {
    --pos;
  }
  return pos;
}

int TextCtrl::NextCharPos(int pos) const {
  if (pos >= total_) {
    return total_;
  }
  // GetChar answers 0 past the end, so a high surrogate in last place counts as a single unit.
  if (IsHighSurrogate(GetChar(pos)) && IsLowSurrogate(GetChar(pos + 1))) {
    return pos + 2;
  }
  return pos + 1;
}

void TextCtrl::PreInsert(int, const std::u16string&) {}
void TextCtrl::PostInsert(int, const std::u16string&) {}
void TextCtrl::PreRemove(int, int) {}
void TextCtrl::PostRemove(int, int) {}
void TextCtrl::InsertLines(int, int) {}
void TextCtrl::RemoveLines(int, int) {}
void TextCtrl::ClearLines() {}
void TextCtrl::InvalidateLine(int) {}
void TextCtrl::RefreshLine(int) { update(); }
void TextCtrl::SelectionChanged() {}
void TextCtrl::SetSb() {}

void TextCtrl::PlaceCaret(int pos, bool select) {
  pos = std::clamp(pos, 0, total_);
  if (select) {
    // The anchor is taken before the cursor moves, and only if there is none. From cursor 3,
    // extending to 5 and then to 8 selects 3 to 8.
    if (anchor_ < 0) {
      anchor_ = cursor_;
    }
  } else {
    anchor_ = -1;
  }
  cursor_ = pos;
  SelectionChanged();
  update();
}

void TextCtrl::SetCursorAnchor(int cursor, int anchor) {
  cursor_ = std::clamp(cursor, 0, total_);
  anchor_ = anchor < 0 ? -1 : std::clamp(anchor, 0, total_);
}

void TextCtrl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The bar is placed even while hidden, so it is already at the right edge when shown.
  const int w = sb_.sizeHint().width();
  sb_.setGeometry(width() - w, 0, w, height());
}

}  // namespace ui
