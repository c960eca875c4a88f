#pragma once

#include "chat/face_handle.h"
#include "ui/rich_object.h"
#include "ui/text_ctrl.h"

#include <QElapsedTimer>
#include <QFont>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMenu;
class QMimeData;

namespace jwtalk {

// The chat input editor: plain text with word wrap and inline objects (emoticons, pictures),
// each object standing in the text as one U+FFF5; its own layout, painting, keys, context menu,
// clipboard, drag and drop inside the editor, and an undo history that restores objects.
// The hooks stay virtual for editors derived from it. UI thread.
class ChatEdit : public ui::TextCtrl, public EmoticonEditor {
 public:
  using Object = std::shared_ptr<ui::RichObject>;
  static constexpr char16_t kPlaceholder = 0xFFF5;

  explicit ChatEdit(QWidget* parent = nullptr);
  ~ChatEdit() override;

  ChatEdit& SetMargins(int m);
  void Relayout();
  void SetFont(const QFont& font);
  [[nodiscard]] const QFont& GetFont() const { return font_; }
  void SetAfter(int pixels) {
    after = pixels;
    MarkAllStale();
  }

  // Content.
  // Replaces the selection by the text (the clipboard's text when null).
  void InsertText(const std::u16string* text);
  void InsertFaceCode(const std::u16string& code);
  void InsertObject(const Object& object, int pos, bool record);
  void ReplaceWithObject(Object object, int line, int column, int count) override;
  void ReplaceSelectionWithObject(const Object& object);
  std::u16string GetRange(int pos, int count, std::vector<Object>& objects) const;
  // Count -1: to the end. Objects become their "wtext" text.
  [[nodiscard]] virtual std::u16string GetPlainText(int pos, int count) const;
  [[nodiscard]] int ObjectAt(QPoint p);
  [[nodiscard]] bool IsEmpty() const { return isEmpty; }

  [[nodiscard]] QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

  // EmoticonEditor.
  [[nodiscard]] std::u16string LineText(int line) const override { return GetUtf16Line(line); }
  void InvalidateLine(int line) override;

  // Clipboard and undo.
  void Copy();
  void Cut();
  void Paste();
  // Kind 0: the rich-edit format, 1: text, 2: a bitmap.
  bool ClipboardHasPasteData(int& kind) const;
  void Undo();
  void Redo();
  void ContextMenu(QMenu& bar);
  // The drag's data of the selection in a format ("wtext"/"text": its plain text).
  [[nodiscard]] QByteArray GetSelectionData(const std::string& format) const;

  // Layout and caret.
  [[nodiscard]] QPoint GetCaretPoint(int pos);
  int GetMousePos(QPoint p, bool* hit_char = nullptr);
  void VertMove(int delta, bool select, bool scroll_page);
  void HomeEnd(int x, bool select);
  void ScrollIntoCursor(bool scroll);
  [[nodiscard]] int GetHeight(int line);
  // Handles one key as the framework delivers it; answers whether it was consumed.
  bool Key(int key, int count = 1);
  // A drop at `pos`: the editor's own selection when `own`, else the dropped plain text, in
  // one undo step, selected after; `move` comes back false when the drop was done as a copy.
  void DropText(int pos, const QMimeData& mime, bool own, bool& move);

  bool enterBreaksLine = true;
  std::function<char32_t(char32_t)> filter;
  bool upDownLeaves = false;

  std::function<void(bool has_text)> WhenContentChange;
  std::function<void(ChatEdit& editor, int line, int count)> WhenLinesChanged;
  std::function<void(QMenu& bar)> WhenMenuExtra;
  std::function<void()> WhenAction;

 protected:
  struct ObjectEntry {
    int column = 0;
    Object object;
  };
  struct LineInfo {
    int cx = -1;
    int cy = 0;
    std::vector<ObjectEntry> objects;
  };
  struct UndoRecord {
    int serial = 0;
    int pos = 0;
    int len = 0;
    std::u16string text;
    std::vector<Object> objects;
    bool present = true;
  };
  // One paragraph laid out: row starts (columns), row heights, character widths.
  struct Formatted {
    std::vector<int> row_start;
    std::vector<int> row_height;
    std::vector<int> width;
    int line_height = 0;
  };

  void PreInsert(int pos, const std::u16string& text) override;
  void PostInsert(int pos, const std::u16string& text) override;
  void PreRemove(int pos, int size) override;
  void PostRemove(int pos, int size) override;
  void InsertLines(int line, int count) override;
  void RemoveLines(int line, int count) override;
  void ClearLines() override;
  void RefreshLine(int line) override;
  void SelectionChanged() override;
  void SetSb() override;
  void PlaceCaret(int pos, bool select) override;

  void Format(int line, Formatted& out) const;
  // The paragraph laid out at the wrap width, kept from the last call until a paragraph
  // changes: an edit measures its paragraph for the height and again for the caret. The
  // answer is good until the next call.
  [[nodiscard]] const Formatted& Layout(int line);
  [[nodiscard]] const ObjectEntry* FindObject(int line, int column) const;

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

  // The paragraph records, objects and undo history, for editors derived from this one.
  QFont font_;
  int after = 0;
  int marginLeft = 0;
  int marginTop = 0;
  int marginRight = 0;
  int marginBottom = 0;
  int cx = 0;
  bool isEmpty = true;
  bool quiet = false;
  std::vector<LineInfo> lines{LineInfo()};
  std::vector<UndoRecord> undo;
  int undoPos = 0;
  int undoSerial = 0;

 private:
  void TakeUndo(UndoRecord record);
  int Toggle(UndoRecord& record);
  void InsertWithObjects(int pos, const std::u16string& text, const std::vector<Object>& objects);
  void UpdateIsEmpty();
  void AfterEdit();
  // Typed text: the selection goes, the text goes in at the cursor and the cursor behind it.
  void TypeText(const std::u16string& text);
  bool RemoveChars(bool backward, bool word);
  [[nodiscard]] bool PressOnSelection(int pos, bool hit_char) const;
  void StartDrag();
  void MarkAllStale();
  [[nodiscard]] int ScrollPos() const;
  [[nodiscard]] int PageStep() const;
  [[nodiscard]] int TotalHeight();
  [[nodiscard]] QRect CaretRect();

  // The sum of the paragraph heights at the wrap width total_cx_; -1 when a height changed.
  int total_height_ = -1;
  int total_cx_ = -1;
  // What Layout keeps; line -1 once any paragraph changed.
  struct LastLayout {
    int line = -1;
    int cx = -1;
    Formatted formatted;
  };
  LastLayout last_layout_;
  bool pressed_in_selection_ = false;
  bool captured_ = false;
  bool dragging_self_ = false;
  int drop_pos_ = -1;
  QPoint pressed_at_;
  QElapsedTimer last_double_;
  QString preedit_;
  bool caret_on_ = true;
  QTimer caret_timer_;
};

}  // namespace jwtalk
