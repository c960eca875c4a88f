#pragma once

#include <QTreeWidget>

namespace ctrls {

// The tree of the skinned windows: a QTreeWidget with the switches the skin sets. Its first
// top-level item is the root, which NoRoot hides (its children then start the tree). UI thread.
class TreeCtrl : public QTreeWidget {
 public:
  explicit TreeCtrl(QWidget* parent = nullptr);

  // Pixels added to the indentation of every item.
  void SetLeftMargin(int pixels);
  // No branch lines or open/close marks.
  void NoBranch(bool on);
  // No focus rectangle on the cursor item.
  void NoFocus(bool on);
  // The highlight of selected items spans the whole line.
  void WholeLineSelection(bool on);
  // A drag never targets a place between items, and no insertion mark is drawn.
  void NoDnDInsert(bool on);
  // A closed node under a drag does not open by itself.
  void NoDnDAutoOpen(bool on) { setAutoExpandDelay(on ? -1 : kAutoOpenDelayMs); }
  // No cursor: true removes the current one, and none is set until it is false again.
  void NoCursor(bool on);
  void NoRoot(bool on);
  void LevelCx(int pixels) { setIndentation(pixels); }
  void MultiSelect(bool on) { setSelectionMode(on ? ExtendedSelection : SingleSelection); }
  // Paints no background: the tree shows what lies under it.
  void NoBackground(bool on);
  // The full text of a clipped item in a pop-up under the mouse.
  void PopUpEx(bool on) { popup_ex_ = on; }
  // The cursor follows the mouse.
  void MouseMoveCursor(bool on);
  // Typing the first letters of an item moves the cursor to it.
  void Accel(bool on) { accel_ = on; }

  [[nodiscard]] int left_margin() const { return left_margin_; }
  [[nodiscard]] bool no_branch() const { return no_branch_; }
  [[nodiscard]] bool no_focus() const { return no_focus_; }
  [[nodiscard]] bool whole_line() const { return whole_line_; }
  [[nodiscard]] bool no_cursor() const { return no_cursor_; }
  [[nodiscard]] bool no_background() const { return no_background_; }
  [[nodiscard]] bool popup_ex() const { return popup_ex_; }
  [[nodiscard]] bool mouse_move_cursor() const { return mouse_move_cursor_; }
  [[nodiscard]] bool accel() const { return accel_; }

  static constexpr int kAutoOpenDelayMs = 700;

 protected:
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
  void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void keyboardSearch(const QString& search) override;

 private:
  int left_margin_ = 0;
  bool no_branch_ = false;
  bool no_focus_ = false;
  bool whole_line_ = false;
  bool no_cursor_ = false;
  bool no_background_ = false;
  bool popup_ex_ = true;
  bool mouse_move_cursor_ = false;
  bool accel_ = false;
};

}  // namespace ctrls
