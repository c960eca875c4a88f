#pragma once

#include "ui/rich_text_view.h"

#include <QSize>

class QFocusEvent;
class QMenu;
class QMouseEvent;

namespace jwtalk {

// A read-only rich-text view for titles and texts of feed panels and share windows: it draws
// no background of its own, never scrolls and always takes the height of its text; a right
// click offers "Copy" of the selection, and the selection goes when the view loses the focus.
// UI thread.
class QtfView : public ui::RichTextView {
 public:
  explicit QtfView(QWidget* parent = nullptr);

  // Width: the present one, or 100 while it is 0 or less; height: the text's at that width.
  [[nodiscard]] QSize GetStdSize() const;
  [[nodiscard]] QSize sizeHint() const override { return GetStdSize(); }

  [[nodiscard]] bool IsMenuOpen() const { return menu_open_; }

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // Keeps the top of the logical vertical position and makes the height the text's.
  void FitHeight();
  void DropSelection();
  void RightDown(const QPoint& at);
  void OnMenuClose();

  bool menu_open_ = false;
};

}  // namespace jwtalk
