#pragma once

#include "ctrls/delay_call.h"
#include "ui/size_change_source.h"

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <climits>
#include <functional>
#include <unordered_map>
#include <vector>

class QScrollBar;

namespace ctrls {

// A vertically scrolling list of arbitrary child controls of different heights (or a grid of
// one cell size). Positions are recomputed from the first changed item on, only the items that
// meet the view are shown, and an anchor item keeps its place on screen while items above it
// change. The list reports its own size changes like its items do, so lists nest. UI thread.
class ListView : public QWidget, public ui::SizeChangeSource {
 public:
  explicit ListView(QWidget* parent = nullptr);
  ~ListView() override;

  // False when the control is already an item. An index outside 0 .. count - 1 appends.
  bool InsertItem(QWidget* control, int index = -1);
  void Clear(bool delete_items);
  void RemoveAll(bool delete_items);
  [[nodiscard]] int Find(const QWidget* control) const;
  void SetSpacing(int margin, int spacing);
  void SetAnchor(int index);
  void BeginUpdate() { ++update_count_; }
  void EndUpdate();
  void UpdateLayout(bool restore_anchor);
  void ScrollIntoView(QWidget* control);
  void MouseWheel(int delta);

  [[nodiscard]] int GetCount() const { return static_cast<int>(items_.size()); }
  [[nodiscard]] QWidget* GetItem(int i) const { return items_.at(static_cast<size_t>(i)); }
  [[nodiscard]] int GetTop(int i) const { return tops_.at(static_cast<size_t>(i)); }
  [[nodiscard]] int GetLeft(int i) const { return lefts_.at(static_cast<size_t>(i)); }
  [[nodiscard]] QWidget* anchor() const { return anchor_; }
  [[nodiscard]] int anchor_offset() const { return anchor_offset_; }
  [[nodiscard]] QWidget* focused_item() const { return focused_; }
  [[nodiscard]] int columns() const { return columns_; }
  [[nodiscard]] QScrollBar& scroll_bar() const { return *bar_; }
  [[nodiscard]] int ScrollPos() const;
  void ScrollTo(int position);
  // The size an item takes: the cell size, else its height for its width (or its hint).
  [[nodiscard]] int StdHeight(QWidget* item) const;

  std::function<void()> WhenViewChange;
  QSize item_size{0, 0};
  bool extra_page = false;
  bool scroll_focus_into_view = true;
  bool deferred_layout = false;
  // The owner shows and hides the scroll bar (a window that sizes itself to its item); the
  // list then only sets the bar's range.
  bool owner_shows_scroll_bar = false;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  [[nodiscard]] bool GridMode() const { return item_size.width() > 0 || item_size.height() > 0; }
  // The room inside the contents margins (the list's frames), less the scroll bar.
  [[nodiscard]] QSize ViewSize() const;
  // Places the scroll bar and lays out again for a new room.
  void FitView();
  // Masks a placed item to the room inside the list's frames.
  void ClipToFrames(QWidget& item, const QRect& contents) const;
  [[nodiscard]] int LowerBound(int y) const;
  [[nodiscard]] int ItemContaining(const QWidget* widget) const;
  [[nodiscard]] int LineSize() const;
  void ShowRange(int first, int end);
  void PlaceItem(int i);
  void HideItem(int i);
  // Sets the scrollable height; answers whether that showed or hid the bar.
  void SetTotal(int total);
  void UserScroll(int position);
  void OnScroll();
  void OnItemAction(QWidget* control);
  void OnChildRemoved(QObject* child);
  void OnFocusChanged(QWidget* old_focus, QWidget* now);
  void ScheduleLayout();
  void FocusItem(int index);
  void Renumber(int from);

  std::vector<QWidget*> items_;
  std::vector<int> tops_;
  std::vector<int> lefts_;
  std::unordered_map<const QObject*, int> index_;
  int margin_ = 0;
  int spacing_ = 0;
  QSize view_size_{0, 0};
  QWidget* anchor_ = nullptr;  // always an item or null (removal clears it)
  int anchor_offset_ = INT_MAX;
  QWidget* focused_ = nullptr;  // likewise
  int columns_ = 1;
  int first_dirty_ = -1;
  int first_shown_ = -1;
  int shown_end_ = -1;
  int total_ = 0;
  int update_count_ = 0;
  int layout_depth_ = 0;
  bool own_scroll_ = false;
  QScrollBar* bar_;
  QMetaObject::Connection focus_watch_;
  DelayCall delay_;
};

}  // namespace ctrls
