#pragma once

#include "chat/chat_data.h"
#include "ui/rich_text_view.h"

#include <QPointer>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QMenu;
class QTextDocumentFragment;

namespace jwtalk {

class HistoryLayout;

// The read-only view of conversation lines. Lines are built in a pending paragraph (text runs,
// objects and links, each in the current character format) and inserted before the trailing
// paragraph, which the builder never writes. The view owns the link objects it shows, opens one
// on a press and release on the same link, and keeps its own selection, copy and key rules.
// Its document lays out only the lines in view (HistoryLayout); the view keeps the line at its
// top in place while lines around it are laid out. UI thread.
class HistoryEdit : public ui::RichTextView, public ChatLineBuilder {
 public:
  explicit HistoryEdit(QWidget* parent = nullptr);
  ~HistoryEdit() override;

  // The line builder.
  void AppendText(const std::u16string& text);
  void AppendText(const std::string& utf8) override;
  void AppendObject(std::shared_ptr<ui::RichObject> object) override;
  void AppendLink(std::unique_ptr<LinkBase> link) override;
  void SetCharFormat(const QTextCharFormat& format) { char_format_ = format; }
  void SetFormat(const ChatFormat& format) override;
  // The pending paragraph's left margin, which ending a line with scrolling resets.
  void SetParagraphValue(int lm) override { block_format_.setLeftMargin(lm); }
  // The pending paragraph's spacing: pixels above, below, and added to each line.
  void SetParagraphSpacing(int before, int after, int linespacing);
  void EndLine(bool scroll);
  void EndParagraph(bool scroll) override { EndLine(scroll); }

  void Clear();
  virtual void ScrollToEnd();
  // Shows the first line at the top, and keeps it there when the view gets its size.
  void ScrollToTop();
  // Lines ended between the two are laid out once, at the end (the history shown at opening);
  // the end scrolls to the last line. Pairs nest.
  void BeginBulk();
  void EndBulk();
  void SelectAll();
  // Highlights [min, max) of the two; a negative anchor means no selection.
  void SetSelection(int anchor, int cursor);
  bool GetSelection(int& l, int& h) const;
  // Object characters give their "wtext" text; paragraphs are separated by line feeds.
  [[nodiscard]] static std::u16string ToPlainText(const QTextDocument& doc, int l, int h);
  bool Copy();
  // The context menu for a right click at `p` (viewport coordinates).
  void BuildMenu(QMenu& menu, QPoint p);

  // The keys A to Z, 0 to 9 and the characters U+4E00 to U+9FFF before the view sees them.
  std::function<void(int& key)> WhenKey;

  [[nodiscard]] int LinkCount() const { return static_cast<int>(links_.size()); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  struct Piece {
    QString text;
    std::shared_ptr<ui::RichObject> object;
    QTextCharFormat format;
  };

  void OpenLink(const std::string& id);
  [[nodiscard]] int PositionAt(QPoint p, bool* on_text = nullptr) const;
  [[nodiscard]] std::shared_ptr<ui::RichObject> SelectedObject() const;
  void StartDrag();
  // Lays out the lines in view when the view's top lies `offset` pixels below the top line's
  // top (above it when negative), and scrolls so that the top line stays where it is on the
  // screen while lines above it change their heights.
  void Place(qreal offset);
  // Takes the top line from where the view is scrolled to.
  void Remember();

  std::vector<Piece> pending_;
  QTextCharFormat char_format_;
  QTextBlockFormat block_format_;
  std::map<int, std::unique_ptr<LinkBase>> links_;
  QTextCursor bulk_;  // holds the document's edit block while a bulk append runs
  // The document's, which owns it; gone should someone hand the view another document.
  QPointer<HistoryLayout> layout_;
  // The line at the view's top, how far the view's top lies below that line's top, and
  // whether the view shows the end: taken again after every scroll.
  int top_line_ = 0;
  qreal top_offset_ = 0;
  bool at_end_ = true;
  bool placing_ = false;
  int end_scrolls_ = 0;  // counts ScrollToEnd, which may run inside a placing
  int next_link_ = 1;
  std::string current_link_;
  int anchor_ = -1;
  int cursor_ = 0;
  bool captured_ = false;
  bool pressed_in_selection_ = false;
  std::string pressed_link_;
  QPoint pressed_at_;
};

// The character format of a chat text format.
[[nodiscard]] QTextCharFormat CharFormatOf(const ChatFormat& format);

}  // namespace jwtalk
