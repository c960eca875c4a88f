// The input editor's view: paragraph layout with word wrap and objects, the scroll range,
// painting, the caret and hit testing.
#include "chat/chat_edit.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

namespace jwtalk {
namespace {

// Lays paragraphs out in rows and uses the result for the scroll range, painting, the caret and
// hit testing. Format does the wrapping at the width cx; Layout keeps its last result, GetHeight a
// height per paragraph and TotalHeight their sum, each reused only while cx is the same. SetSb
// therefore sets cx before it measures. GetCaretPoint turns a text position into a point without
// margins or scrolling, and GetMousePos turns a widget point into a position, so VertMove and
// HomeEnd add margins and subtract the scroll offset between the two.
bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Latin letters and digits wrap only at a blank, tab or object; the rest may start a row.
bool WrapsAnywhere(char16_t c) {
  if (c >= u'0' && c <= u'9') {
    return false;
  }
  // So "7" and "k" answer false, a hyphen, a blank or a CJK character true.
  return c >= 0x800 || !QChar(c).isLetter();
}

}  // namespace

// One greedy pass over the UTF-16 units: a row is filled until a unit passes cx, then a new row
// opens at that unit or behind the last break opportunity.
void ChatEdit::Format(int line, Formatted& out) const {
  const QFontMetrics fm(font_);
  const std::u16string& text = GetUtf16Line(line);
  const int n = static_cast<int>(text.size());
  out.line_height = fm.height();
  // There is a row even for an empty paragraph, which gives it a height and the caret a place.
  out.row_start.assign(1, 0);
  out.row_height.assign(1, out.line_height);
  out.width.assign(n, 0);
  // A tab stop is four "x" wide, and at least 1 because it is a divisor below.
  const int tw = std::max(4 * fm.horizontalAdvance(QLatin1Char('x')), 1);
  int x = 0;
  // The column behind the last blank, tab or object of the current row, -1 for none; break_x is
  // the row's width up to there.
  int break_at = -1;
  int break_x = 0;
  for (int i = 0; i < n; ++i) {
    const char16_t c = text[i];
    if (IsLow(c) && i > 0 && IsHigh(text[i - 1])) {
      continue;  // the pair's width is on its first unit
    }
    int w = 0;
    int h = out.line_height;
    const bool object = c == kPlaceholder;
    if (c == u'\t') {
      // Fills up to the next stop: with tw 32 and x 40 the stop is at 64 and the tab is 24 wide.
      w = tw * ((x + tw) / tw) - x;
    } else if (object) {
      // A placeholder without an entry keeps width 0 and the normal line height.
      if (const ObjectEntry* entry = FindObject(line, i)) {
        const QSize size = entry->object->data().ZoomedSize();
        w = size.width();
        h = size.height();
      }
    } else if (IsHigh(c) && i + 1 < n && IsLow(text[i + 1])) {
      w = fm.horizontalAdvance(QString::fromStdU16String(text.substr(i, 2)));
    } else {
      w = fm.horizontalAdvance(QChar(c == u'\t' ? u' ' : c));
    }
    out.width[i] = w;
    const bool opportunity = c == u' ' || c == u'\t' || object;
    x += w;
    // The first unit stays on the first row even when it is wider than cx; otherwise that row
    // would be empty.
    if (x > cx && i > 0) {
      if (object || WrapsAnywhere(c)) {
        out.row_start.push_back(i);
        out.row_height.push_back(out.line_height);
        x = w;
        break_at = -1;
      } else if (break_at > 0) {
        // The begun word moves down whole. No object moves with it, since an object is itself an
        // opportunity, so the height of the row above stays right.
        out.row_start.push_back(break_at);
        out.row_height.push_back(out.line_height);
        // What was carried over already takes up space: a word reaching 108 behind a blank ending
        // at 60 starts the new row with 48.
        x -= break_x;
        break_at = -1;
      } else {
        // A word longer than the row has no opportunity in it and is cut where it stops fitting.
        out.row_start.push_back(i);
        out.row_height.push_back(out.line_height);
        x = w;
      }
    }
    // Comes after the wrap test, so that x is measured in the row this character ended up in.
    if (opportunity) {
      const int after_pair = i + 1;
      break_at = after_pair;
      break_x = x;
    }
    out.row_height.back() = std::max(out.row_height.back(), h);
  }
}

const ChatEdit::Formatted& ChatEdit::Layout(int line) {
  // The text itself is not compared, so an edit has to reset the kept line to -1.
  if (last_layout_.line != line || last_layout_.cx != cx) {
    Format(line, last_layout_.formatted);
    last_layout_.line = line;
    last_layout_.cx = cx;
  }
  return last_layout_.formatted;
}

int ChatEdit::GetHeight(int line) {
  LineInfo& info = lines[line];
  // info.cx is the width the height was measured at; its initial -1 matches no real width.
  if (info.cx != cx) {
    const Formatted& f = Layout(line);
    // The spacing counts once per paragraph, not per row: two rows of 16 with a spacing of 4 give
    // 36.
    int cy = after;
    for (int h : f.row_height) {
      cy += h;
    }
    info.cy = cy;
    info.cx = cx;
  }
  return info.cy;
}

int ChatEdit::TotalHeight() {
  if (total_height_ < 0 || total_cx_ != cx) {
    total_height_ = 0;
    for (int i = 0; i < GetLineCount(); ++i) {
      total_height_ += GetHeight(i);
    }
    total_cx_ = cx;
  }
  return total_height_;
}

int ChatEdit::ScrollPos() const { return ScrollBar().value(); }

void ChatEdit::SetSb() {
  // The height of the default font is the least wrap width, so a very narrow editor still gets a
  // positive one.
  const int min_cx = QFontMetrics(QFont()).height();
  const int page = std::max(height() - marginTop - marginBottom, 0);
  // Twice at most: showing or hiding the bar changes the wrap width.
  for (int round = 0; round < 2; ++round) {
    // Has to be set first, since TotalHeight wraps at it. When the last round showed the bar,
    // ClientWidth may be smaller now.
    cx = std::max(ClientWidth() - marginLeft - marginRight, min_cx);
    const int total = TotalHeight();
    const bool needed = total > page;
    // The bar repaints on every change of its range: only real changes go to it.
    QScrollBar& sb = ScrollBar();
    if (sb.pageStep() != std::max(page, 1)) {
      sb.setPageStep(std::max(page, 1));
    }
    if (sb.maximum() != std::max(total - page, 0)) {
      // With 500 pixels of text on a page of 300 the bar runs from 0 to 200.
      sb.setRange(0, std::max(total - page, 0));
    }
    // True when the bar is already in the wanted state, because one side says hidden and the other
    // says needed; a second round is then pointless.
    if (ScrollBar().isHidden() != needed) {
      break;
    }
    ScrollBar().setVisible(needed);
  }
}

void ChatEdit::resizeEvent(QResizeEvent* event) {
  ui::TextCtrl::resizeEvent(event);
  SetSb();
  // Drops the kept heights, so the second SetSb measures the paragraphs again.
  MarkAllStale();
  SetSb();
  // Passing IsSelection keeps an existing selection instead of collapsing it.
  PlaceCaret(GetCursor(), IsSelection());
}

void ChatEdit::RefreshLine(int) { update(); }

void ChatEdit::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const bool editable = isEnabled() && !IsReadOnly();
  const QColor paper = GetColor(editable ? PAPER_NORMAL : PAPER_READONLY);
  const bool transparent = IsNoBackground();
  if (!transparent) {
    painter.fillRect(rect(), paper);
  }
  const QRect inside(marginLeft, marginTop, ClientWidth() - marginLeft - marginRight,
                     height() - marginTop - marginBottom);
  painter.setClipRect(inside);
  painter.setFont(font_);
  const QFontMetrics fm(font_);
  const QColor ink = GetColor(isEnabled() ? INK_NORMAL : INK_DISABLED);
  const QColor sel_paper = GetColor(PAPER_SELECTED);
  const QColor sel_ink = GetColor(INK_SELECTED);
  int sel_l = 0;
  int sel_h = 0;
  GetSelection(sel_l, sel_h);
  // Widget coordinates; negative for paragraphs scrolled out at the top.
  int y = marginTop - ScrollPos();
  // The text position of the paragraph's first unit, needed to compare columns with the selection.
  int line_pos = 0;
  Formatted f;
  for (int line = 0; line < GetLineCount(); ++line) {
    const int cy = GetHeight(line);
    const int len = GetLineLength(line);
    if (y >= inside.bottom() + 1) {
      break;
    }
    // Paragraphs above the view are not laid out, yet still advance y and line_pos below.
    if (y + cy > inside.top()) {
      if (!transparent) {
        painter.fillRect(marginLeft, y, cx, cy, paper);
      }
      Format(line, f);
      const std::u16string& text = GetUtf16Line(line);
      int row_top = y;
      for (std::size_t r = 0; r < f.row_start.size(); ++r) {
        const int row_bottom = row_top + f.row_height[r];
        const int end = r + 1 < f.row_start.size() ? f.row_start[r + 1] : len;
        int x = marginLeft;
        for (int i = f.row_start[r]; i < end; ++i) {
          const int w = f.width[i];
          const int pos = line_pos + i;
          // The range is half open, so an empty selection marks nothing.
          const bool selected = pos >= sel_l && pos < sel_h;
          const char16_t c = text[i];
          if (c == kPlaceholder) {
            if (const ObjectEntry* entry = FindObject(line, i)) {
              const QSize size = entry->object->data().ZoomedSize();
              // Objects and text both stand on the bottom of the row, so a tall object leaves
              // space above the text beside it.
              const QRect box(x, row_bottom - size.height(), size.width(), size.height());
              entry->object->Paint(painter, box);
              if (selected) {
                painter.save();
                // Inverts the picture to show it selected; save and restore keep this mode from
                // the drawing that follows.
                painter.setCompositionMode(QPainter::RasterOp_NotDestination);
                painter.fillRect(box, Qt::black);
                painter.restore();
              }
            }
          } else if (w > 0) {
            const int top = row_bottom - fm.height();
            if (selected) {
              painter.fillRect(x, top, w, fm.height(), sel_paper);
            }
            if (c != u'\t' && c != u' ') {
              painter.setPen(selected ? sel_ink : ink);
              // A surrogate pair is drawn as one string from its first unit; its second unit has
              // width 0 and is skipped.
              const int units = (IsHigh(c) && i + 1 < len && IsLow(text[i + 1])) ? 2 : 1;
              painter.drawText(x, top + fm.ascent(),
                               QString::fromStdU16String(text.substr(i, units)));
            }
          }
          x += w;
        }
        row_top = row_bottom;
      }
      // An empty paragraph has no character to highlight, so a narrow strip marks it inside a
      // selection.
      if (len == 0 && line_pos > sel_l && line_pos < sel_h) {
        painter.fillRect(marginLeft, y, 7, f.line_height, sel_paper);
      }
    }
    y += cy;
    // The extra 1 is the line break: "ab", an empty line and "c" start at 0, 3 and 4.
    line_pos += len + 1;
  }
  if (drop_pos_ >= 0) {
    const QPoint p = GetCaretPoint(drop_pos_);
    painter.fillRect(QRect(marginLeft + p.x() + 1, marginTop + p.y() - ScrollPos(), 1,
                           fm.height()),
                     QBrush(ink, Qt::Dense4Pattern));
  }
  if (hasFocus()) {
    const QRect caret = CaretRect();
    // The composition covers the text behind the caret without shifting it, and the caret stands
    // steadily at its end.
    if (!preedit_.isEmpty()) {
      QFont under = font_;
      under.setUnderline(true);
      painter.setFont(under);
      painter.setPen(ink);
      const int w = fm.horizontalAdvance(preedit_);
      if (!transparent) {
        painter.fillRect(caret.left(), caret.top(), w, fm.height(), paper);
      }
      painter.drawText(caret.left(), caret.top() + fm.ascent(), preedit_);
      painter.fillRect(caret.translated(w, 0), ink);
    } else if (caret_on_) {
      painter.fillRect(caret, ink);
    }
  }
}

QPoint ChatEdit::GetCaretPoint(int pos) {
  int column = pos;
  const int line = GetLinePos(column);
  int top = 0;
  for (int i = 0; i < line; ++i) {
    top += GetHeight(i);
  }
  const Formatted& f = Layout(line);
  std::size_t row = 0;
  // A column where a row starts belongs to that row, not to the end of the one before.
  while (row + 1 < f.row_start.size() && f.row_start[row + 1] <= column) {
    ++row;
  }
  int x = 0;
  for (int i = f.row_start[row]; i < column; ++i) {
    x += f.width[i];
  }
  int y = top;
  for (std::size_t r = 0; r <= row; ++r) {
    y += f.row_height[r];
  }
  // The top of the text line at the bottom of the row: beside an object 40 high, with a line
  // height of 16, this is 24 below the row's top.
  return {x, y - f.line_height};
}

QRect ChatEdit::CaretRect() {
  const QPoint p = GetCaretPoint(GetCursor());
  return {marginLeft + p.x(), marginTop + p.y() - ScrollPos(), 1, QFontMetrics(font_).height()};
}

void ChatEdit::ScrollIntoCursor(bool scroll) {
  if (scroll) {
    if (GetCursor() >= GetLength()) {
      // Goes to the very bottom, so the spacing below the last paragraph shows too.
      ScrollBar().setValue(ScrollBar().maximum());
    } else {
      const int y = GetCaretPoint(GetCursor()).y();
      const int band = QFontMetrics(font_).height() + 2;
      const int page = height() - marginTop - marginBottom;
      if (y < ScrollPos()) {
        ScrollBar().setValue(y);
      } else if (y + band > ScrollPos() + page && page > 0) {
        // Scrolls just far enough: y 500 with a band of 18 on a page of 300 gives 218.
        ScrollBar().setValue(y + band - page);
      }
    }
  }
  caret_on_ = true;
  // Makes the input method ask for the caret rectangle again, so its window can follow.
  updateMicroFocus();
  update();
}

int ChatEdit::GetMousePos(QPoint p, bool* hit_char) {
  if (hit_char != nullptr) {
    *hit_char = false;
  }
  const int x = p.x() - marginLeft;
  // Points above the text count as the first row.
  const int y = std::max(p.y() - marginTop + ScrollPos(), 0);
  int top = 0;
  int line_pos = 0;
  Formatted f;
  for (int line = 0; line < GetLineCount(); ++line) {
    const int cy = GetHeight(line);
    const int len = GetLineLength(line);
    if (y < top + cy) {
      Format(line, f);
      int row_top = top;
      for (std::size_t r = 0; r < f.row_start.size(); ++r) {
        const int row_bottom = row_top + f.row_height[r];
        if (y < row_bottom) {
          const bool last_row = r + 1 == f.row_start.size();
          const int end = last_row ? len : f.row_start[r + 1];
          int cx0 = 0;
          for (int i = f.row_start[r]; i < end; ++i) {
            const int w = f.width[i];
            if (w == 0 && IsLow(GetUtf16Line(line)[i])) {
              continue;
            }
            if (x < cx0 + w) {
              if (hit_char != nullptr) {
                *hit_char = true;
              }
              // The nearer edge of the character wins: for one from 30 to 40, x 34 gives the
              // position before it and 35 the one behind.
              if (x < cx0 + w / 2) {
                return line_pos + i;
              }
              return NextCharPos(line_pos + i);
            }
            cx0 += w;
          }
          // The position behind the blank would already show at the start of the next row, so the
          // answer stays before the blank and the caret on this row.
          if (!last_row && end > f.row_start[r] && GetUtf16Line(line)[end - 1] == u' ') {
            return line_pos + end - 1;
          }
          return line_pos + end;
        }
        row_top = row_bottom;
      }
      return line_pos + len;  // in the space below the paragraph
    }
    top += cy;
    line_pos += len + 1;
  }
  return GetLength();
}

int ChatEdit::ObjectAt(QPoint p) {
  bool hit = false;
  const int pos = GetMousePos(p, &hit);
  if (!hit) {
    return -1;
  }
  // GetMousePos rounds to the nearer edge, so the object under the point may lie on either side of
  // the position.
  for (int q : {pos - 1, pos}) {
    if (q < 0 || GetChar(q) != kPlaceholder) {
      continue;
    }
    int column = q;
    const int line = GetLinePos(column);
    const ObjectEntry* entry = FindObject(line, column);
    if (entry == nullptr) {
      continue;
    }
    const QPoint caret = GetCaretPoint(q);
    const QSize size = entry->object->data().ZoomedSize();
    // The caret's top plus the line height is the bottom of the row, on which the object stands.
    const int bottom = marginTop + caret.y() + QFontMetrics(font_).height() - ScrollPos();
    const QRect box(marginLeft + caret.x(), bottom - size.height(), size.width(), size.height());
    if (box.contains(p)) {
      return q;
    }
  }
  return -1;
}

void ChatEdit::PlaceCaret(int pos, bool select) {
  ui::TextCtrl::PlaceCaret(pos, select);
  // Without scrolling; the key handlers ask for that themselves by calling ScrollIntoCursor(true).
  ScrollIntoCursor(false);
}

// Probes downwards or upwards from the caret, always at the starting x, until a position on
// another row turns up.
void ChatEdit::VertMove(int delta, bool select, bool scroll_page) {
  const QPoint start = GetCaretPoint(GetCursor());
  const int total = TotalHeight();
  int y = start.y();
  int p = GetCursor();
  while (true) {
    y = std::clamp(y + delta, 0, std::max(total - 1, 0));
    const int q = GetMousePos(QPoint(start.x() + marginLeft, y + marginTop - ScrollPos()));
    const bool forward = delta > 0 ? q > GetCursor() : q < GetCursor();
    // Rows differ in height, so the first jump may still land in the same row; the caret's y tells
    // them apart.
    if (q != GetCursor() && forward && GetCaretPoint(q).y() != start.y()) {
      p = q;
      break;
    }
    if (y <= 0 || y >= total - 1) {
      // No further row in this direction: the caret goes to the start or end of the text.
      p = delta < 0 ? 0 : GetLength();
      break;
    }
    // Small steps after the first jump keep a low row from being skipped.
    delta = delta < 0 ? -4 : 4;
  }
  PlaceCaret(p, select);
  if (scroll_page) {
    // Scrolls by as much as the caret moved, so it keeps its height in the view: from y 100 to 400
    // the view moves by 300.
    ScrollBar().setValue(ScrollPos() + GetCaretPoint(GetCursor()).y() - start.y());
  }
  ScrollIntoCursor(true);
}

void ChatEdit::HomeEnd(int x, bool select) {
  const QPoint caret = GetCaretPoint(GetCursor());
  // Hits the caret's own row at x 0 or at the wrap width, which gives the row's first or last
  // position.
  PlaceCaret(GetMousePos(QPoint(x + marginLeft, caret.y() + marginTop - ScrollPos())), select);
}

}  // namespace jwtalk
