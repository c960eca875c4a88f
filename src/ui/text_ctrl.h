#pragma once

#include <QColor>
#include <QScrollBar>
#include <QWidget>

#include <array>
#include <string>
#include <vector>

namespace ui {

// The framework's plain-text control: the text as lines of UTF-16 units separated by line
// feeds, a cursor and a selection anchor, and the insertion and removal primitives, which call
// the hooks below in a fixed order so that a derived editor keeps its own books in step with
// the text. Positions are absolute UTF-16 units, a line feed counting one. The control paints
// nothing itself; it owns a vertical scroll bar along its right edge. UI thread.
class TextCtrl : public QWidget {
 public:
  enum ColorIndex {
    INK_NORMAL,
    INK_DISABLED,
    INK_SELECTED,
    PAPER_NORMAL,
    PAPER_READONLY,
    PAPER_SELECTED,
    COLOR_COUNT
  };

  explicit TextCtrl(QWidget* parent = nullptr);

  [[nodiscard]] int GetLength() const { return total_; }
  [[nodiscard]] int GetLineCount() const { return static_cast<int>(lines_.size()); }
  [[nodiscard]] const std::u16string& GetUtf16Line(int line) const { return lines_[line]; }
  [[nodiscard]] int GetLineLength(int line) const {
    return static_cast<int>(lines_[line].size());
  }
  // The line of `pos`; `pos` becomes its column.
  int GetLinePos(int& pos) const;
  [[nodiscard]] int GetPos(int line, int column = 0) const;
  [[nodiscard]] std::u16string Get(int pos, int count) const;
  [[nodiscard]] char16_t GetChar(int pos) const;  // 0 outside the text

  // Inserts at `pos` (clamped into the text); answers the number of units inserted. A cursor
  // at or behind `pos` moves behind the text.
  int Insert(int pos, const std::u16string& text);
  void Remove(int pos, int size);
  // Empties the text: ClearLines, then one empty line through InsertLines (0, 1).
  void ClearText();

  [[nodiscard]] int GetCursor() const { return cursor_; }
  [[nodiscard]] int GetAnchor() const { return anchor_; }  // -1 without selection
  // False (l = h = cursor) without a non-empty selection.
  bool GetSelection(int& l, int& h) const;
  [[nodiscard]] bool IsSelection() const;
  void SetSelection(int anchor, int cursor);
  void ClearSelection();
  // Removes a non-empty selection, the cursor going to its start; false when there was none.
  bool RemoveSelection();

  // The word bounds of the text operations: a run of letters and digits, or a single
  // other character.
  [[nodiscard]] int PrevWordBound(int pos) const;
  [[nodiscard]] int NextWordBound(int pos) const;
  void GetWordSelection(int pos, int& l, int& h) const;
  // Word characters: letters, digits and "_" below U+0800; from U+0800 up every character is a
  // word of its own.
  [[nodiscard]] static bool IsLetterClass(char16_t c);

  void SetReadOnly(bool read_only = true) { read_only_ = read_only; }
  [[nodiscard]] bool IsReadOnly() const { return read_only_; }
  void ProcessTab(bool on = true) { process_tab_ = on; }
  [[nodiscard]] bool IsProcessTab() const { return process_tab_; }
  void SetColor(int index, const QColor& color);
  [[nodiscard]] QColor GetColor(int index) const { return colors_[index]; }
  void NoBackground(bool on = true);
  [[nodiscard]] bool IsNoBackground() const { return no_background_; }
  void SetModified() { modified_ = true; }
  void ClearModify() { modified_ = false; }
  [[nodiscard]] bool IsModified() const { return modified_; }

  [[nodiscard]] QScrollBar& ScrollBar() { return sb_; }
  [[nodiscard]] const QScrollBar& ScrollBar() const { return sb_; }
  // The client width: the control's width less the scroll bar while it is shown.
  [[nodiscard]] int ClientWidth() const;

  // A surrogate pair never splits: these step over a pair as one character.
  [[nodiscard]] int PrevCharPos(int pos) const;
  [[nodiscard]] int NextCharPos(int pos) const;

 protected:
  // Hooks, in the order Insert calls them: PreInsert, InsertLines (when lines were added),
  // InvalidateLine of every changed line, PostInsert. Remove: PreRemove, RemoveLines (when
  // lines went), InvalidateLine, PostRemove. The defaults do nothing.
  virtual void PreInsert(int pos, const std::u16string& text);
  virtual void PostInsert(int pos, const std::u16string& text);
  virtual void PreRemove(int pos, int size);
  virtual void PostRemove(int pos, int size);
  virtual void InsertLines(int line, int count);
  virtual void RemoveLines(int line, int count);
  virtual void ClearLines();
  virtual void InvalidateLine(int line);
  virtual void RefreshLine(int line);
  virtual void SelectionChanged();
  virtual void SetSb();
  // Moves the cursor (with select, extends the selection from the old cursor).
  virtual void PlaceCaret(int pos, bool select);

  void resizeEvent(QResizeEvent* event) override;

  // Sets cursor and anchor without side effects; the derived editor repaints.
  void SetCursorAnchor(int cursor, int anchor);

 private:
  void ForgetLineHint() const {
    hint_line_ = 0;
    hint_start_ = 0;
  }

  std::vector<std::u16string> lines_{std::u16string()};
  // The line GetLinePos found last and its first position; line 0 when unknown.
  mutable int hint_line_ = 0;
  mutable int hint_start_ = 0;
  int total_ = 0;
  int cursor_ = 0;
  int anchor_ = -1;
  bool read_only_ = false;
  bool process_tab_ = true;
  bool no_background_ = false;
  bool modified_ = false;
  std::array<QColor, COLOR_COUNT> colors_;
  QScrollBar sb_;
};

}  // namespace ui
