#pragma once

#include "contacts/buddy_search_wnd.h"
#include "contacts/search_tree.h"
#include "ctrls/static_text.h"

#include <QImage>

#include <functional>
#include <memory>
#include <vector>

namespace contacts {

// A row of the mention picker: 40 pixels high, 30-pixel head, white with a light rule on top,
// or blue with white text while highlighted. Never pale, never a VIP mark.
class AtBuddyItem : public SearchBuddyItem {
 public:
  static constexpr int kRowHeight = 40;

  // `order_mode` as for BuddyItem; rich status and the more button are off.
  AtBuddyItem(jwtalk::Buddy* buddy, ContactsClient* client, int order_mode);

  [[nodiscard]] bool IsHover() const override { return true; }
  [[nodiscard]] QSize GetImageSize() const override { return {30, 30}; }
  [[nodiscard]] QSize GetTextSize() const override;
  [[nodiscard]] QSize GetSize() const override;
  void PaintBackground(QPainter& painter, const QRect& row, const RowStyle& style) override;
  [[nodiscard]] QColor GetInk() const override;
  [[nodiscard]] QFont GetFont() const override;
  [[nodiscard]] int GetSortTime() const override { return sort_time; }
  void LayoutVipMark(int, int, bool) override {}

  void SetHighlight(int highlight) { highlight_ = highlight; }
  [[nodiscard]] int highlight() const { return highlight_; }

  int sort_time = 0;

 private:
  std::shared_ptr<const QImage> background_;
  int highlight_ = 0;
};

// The candidate list of the mention picker: the friends of every ordinary group that pass
// the owner's filter, each once, in the row list best first; the display order follows the
// popup's placement. No wheel, no context menu, no double click. UI thread only.
class AtSearchTree : public SearchTree {
 public:
  explicit AtSearchTree(QWidget* parent = nullptr);

  void ResetAll() override;
  void Clear() override;  // the row list goes with the rows
  void SetOrder(int order) { order_ = order; }
  // 0: by value, top; 1: by value reversed, bottom; 2: newest first, top; 3: oldest first,
  // bottom. Only the display changes.
  void Sort(int order);
  [[nodiscard]] AtBuddyItem* GetItemAtLine(int line) const;
  [[nodiscard]] AtBuddyItem* GetAtBuddyItem(int node) const;
  // The row list from the display, best first: from line 1 on, or from the last line up while
  // the set order sorts from the bottom (1, 3).
  void TakeRowsFromDisplay();
  void ClearRows() { rows.clear(); }
  // Both scroll bars off for good: the list never scrolls by itself.
  void HideScrollBars();

  void ItemMouseEvent(int node, ItemMouse event, QPoint pos, Qt::KeyboardModifiers keys) override;

  std::function<void(int row)> WhenHoverLine;
  std::vector<AtBuddyItem*> rows;  // live items of the key index, best first

 protected:
  bool SwallowMouse(ItemMouse event) override;
  void AddListRow(jwtalk::Buddy* buddy) override;

 private:
  int order_ = 0;
};

// A static text on the picker's pale blue band.
class AtBandText : public ctrls::StaticText {
 public:
  AtBandText(int band_bottom, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int band_bottom_;
};

// The mention picker's popup: a title, the candidate list, the no-result text and an edge
// strip, placed above (0) or below (1) the caret. It keeps one row highlighted and hands the
// chosen friend to the owner through the tree's WhenBuddyChosen. UI thread only.
class AtBuddySearchWnd : public BuddySearchWnd<AtSearchTree> {
 public:
  static constexpr int kWidth = 181;

  AtBuddySearchWnd();

  void AdjustHeight() override {}
  void SetAnchor(int x, int y) { anchor_ = {x, y}; }
  [[nodiscard]] QPoint anchor() const { return anchor_; }
  void Place(int placement);
  [[nodiscard]] bool IsAboveCaret() const { return placement_ == 0; }
  [[nodiscard]] int placement() const { return placement_; }
  void ShowNoResult(bool on);
  void ClearRows();
  void HighlightUp();
  void HighlightDown();
  void ChooseHighlighted();
  void ResetHighlight();
  void FitHeight();
  void OnHoverLine(int row);
  [[nodiscard]] int highlight() const { return highlight_; }
  // The recent-mention fill for a bare "@": `recent` oldest first, at most 10.
  void FillRecent(const std::vector<jwtalk::Buddy*>& recent);

  std::function<void()> WhenAfterFit;
  [[nodiscard]] AtBandText& title() { return title_; }
  [[nodiscard]] AtBandText& strip() { return strip_; }

 protected:
  void LayoutParts() override;

 private:
  void SetOnlyHighlight(int index);

  AtBandText title_;
  AtBandText strip_;
  int placement_ = 2;
  QSize laid_out_;
  int highlight_ = 0;
  QPoint anchor_;
  bool showing_no_result_ = false;
};

}  // namespace contacts
