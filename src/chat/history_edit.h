#pragma once

#include "chat/chat_data.h"
#include "ui/rich_text_view.h"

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

// The read-only view of conversation lines. Lines are built in a pending paragraph (text runs,
// objects and links, each in the current character format) and inserted before the trailing
// paragraph, which the builder never writes. The view owns the link objects it shows, opens one
// on a press and release on the same link, and keeps its own selection, copy and key rules.
// UI thread.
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

  std::vector<Piece> pending_;
  QTextCharFormat char_format_;
  QTextBlockFormat block_format_;
  std::map<int, std::unique_ptr<LinkBase>> links_;
  QTextCursor bulk_;  // holds the document's edit block while a bulk append runs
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
