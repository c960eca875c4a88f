#pragma once

#include "appdata/menu_cmd.h"
#include "base/map_base.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

class QPainter;

namespace contacts {

class ItemTree;

// What the tree hands an item's MouseEvent: the Qt mouse events with the meaning the items
// need, the wheel among them.
enum class ItemMouse { kMove, kLeftDown, kLeftUp, kLeftDouble, kRightDown, kRightUp, kWheel };

// The row states that decide an item's background.
struct RowStyle {
  bool selected = false;
  bool cursor = false;
};

// One row of an ItemTree: how it looks, sizes, sorts, what its tip, menu and default action
// are, and the child controls it places over its row while the row is in view. Items are
// prototypes until ItemTree::AddItem copies them into the tree, which owns the copy.
class ItemBase {
 public:
  ItemBase() = default;
  ItemBase(const ItemBase& other);  // a copy is a new, unplaced item
  ItemBase& operator=(const ItemBase&) = delete;
  virtual ~ItemBase();  // kills the item's time callbacks

  [[nodiscard]] virtual bool IsHover() const;
  [[nodiscard]] virtual bool CanOpen() const { return true; }
  [[nodiscard]] virtual bool CanSelect() const { return true; }
  // Takes the children and then the node away; keyed items also leave the key index, which
  // destroys them: nothing may touch the item afterwards.
  virtual void Remove();
  virtual void Refresh();
  [[nodiscard]] virtual QImage GetImage() const = 0;
  [[nodiscard]] virtual QSize GetImageSize() const = 0;
  [[nodiscard]] virtual std::string GetText() const = 0;
  [[nodiscard]] virtual QSize GetTextSize() const;
  [[nodiscard]] virtual std::string GetSubText() const { return {}; }
  [[nodiscard]] virtual QMargins GetMargins() const { return {}; }
  [[nodiscard]] virtual std::string GetTip() const { return {}; }
  virtual void GetMenu(appdata::MenuCmdList& list) = 0;
  virtual void Activate() = 0;
  virtual void Delete() = 0;
  virtual void Paint(QPainter& painter, const QRect& content, const RowStyle& style);
  virtual void PaintBackground(QPainter& painter, const QRect& row, const RowStyle& style);
  [[nodiscard]] virtual QColor GetInk() const;
  [[nodiscard]] virtual QFont GetFont() const;
  [[nodiscard]] virtual QColor GetSubInk() const { return {128, 128, 128}; }
  [[nodiscard]] virtual QColor GetSelectedPaper() const;
  [[nodiscard]] virtual QColor GetHoverPaper() const;
  [[nodiscard]] virtual QSize GetSize() const;
  [[nodiscard]] virtual int GetSortValue() const { return 0; }
  [[nodiscard]] virtual int GetSortTime() const { return 0; }
  [[nodiscard]] virtual std::string GetSortText() const;
  virtual void MouseLeave();
  virtual void MouseEnter();
  // `pos` is relative to the top-left corner of the item's line.
  virtual void MouseEvent(ItemMouse event, QPoint pos, Qt::KeyboardModifiers keys);
  virtual void OnChanged() {}
  virtual void SyncCtrls() {}
  virtual void LayoutCtrls() {}
  // The image, text and sub-text rectangles, relative to the content area's top-left corner.
  virtual void Layout();

  // The y of the item's line in view coordinates; false when the node has no line.
  bool GetItemY(int& y) const;
  [[nodiscard]] ItemTree* tree() const { return tree_; }
  [[nodiscard]] int node() const { return node_; }
  [[nodiscard]] bool visible() const { return visible_; }
  [[nodiscard]] const QRect& rect() const { return rect_; }
  // The item's place in the order the rows were added, or offered again by a refill
  // (ItemTree::KeepItem): the last key of the sort orders.
  [[nodiscard]] uint64_t sequence() const { return sequence_; }
  // The row counts as selected for painting: the select flag, or the cursor without a
  // multiple selection.
  [[nodiscard]] bool CountsSelected(const RowStyle& style) const;

  QRect image_rect, text_rect, sub_text_rect;  // filled by Layout

 protected:
  // The base painting of image and name, with the name in `ink`.
  void PaintContent(QPainter& painter, const QRect& content, const QColor& ink);
  // A time callback of this item on the tree; `slot` tells the item's callbacks apart (0..7).
  void SetItemTimer(int slot, int delay_ms, std::function<void()> callback);
  void KillItemTimer(int slot);

 private:
  friend class ItemTree;
  [[nodiscard]] int TimerId(int slot) const;

  ItemTree* tree_ = nullptr;
  int node_ = -1;
  QSize cached_size_{-1, -1};
  uint32_t measured_ = 0;  // the tree's measure round that cached_size_ is from
  QRect rect_;
  bool visible_ = false;
  uint64_t serial_ = 0;    // creation order: names the item's timers
  uint64_t sequence_ = 0;  // see sequence()
  uint32_t refill_ = 0;    // the tree's refill that placed or last kept the item
  // The text the sort text was last made from, and that sort text: every sort asks every row,
  // and the conversion to GBK costs more than the comparisons.
  mutable std::string sort_source_;
  mutable std::string sort_text_;
  // The timer slots this item has set: the destructor kills those only, as looking up a
  // timer scans the tree's children and a list clears thousands of rows at once.
  uint8_t timer_slots_ = 0;
};

// An item stored in the key index under a key of type K. K has operator<.
template <class K>
class Item : public ItemBase {
 public:
  using KeyType = K;
  [[nodiscard]] virtual K GetKey() const = 0;
  void Remove() override;
};

// Key of a buddy row: the buddy and the group (name) it is shown under; null in flat lists.
struct BuddyKey {
  const void* buddy = nullptr;
  const std::string* group = nullptr;
  friend auto operator<=>(const BuddyKey&, const BuddyKey&) = default;
};
// Key of a group row.
struct GroupKey {
  const std::string* group = nullptr;
  friend auto operator<=>(const GroupKey&, const GroupKey&) = default;
};

// The four value orders of node children; each a strict less-than, total by the items' sequence.
enum class SortOrder { kValue, kValueReverse, kTime, kTimeReverse };
[[nodiscard]] bool ItemLess(SortOrder order, const ItemBase& a, const ItemBase& b);

// Pinyin initial letter of a GBK character code (first byte * 256 + second): 'a'..'z', or 0.
[[nodiscard]] char PinyinInitial(int gbk_code);

// The tree control of every contact list: a node table whose nodes carry ItemBase items,
// the key index that owns them, hover tracking, a context menu built from the items'
// commands, first-letter search, batched sorting and the item controls of the rows in view.
// Node 0 is the root: it carries no item and has no visible line (its line is 0 pixels
// high), so display line 0 is always the root. UI thread only.
class ItemTree : public QAbstractScrollArea {
 public:
  explicit ItemTree(QWidget* parent = nullptr);
  ~ItemTree() override;

  // Adds a copy of `item` under `parent`; the stored copy, or null when the item was already
  // placed or its key is present.
  template <class T>
  T* AddItem(int parent, const T& item);
  bool RemoveItem(int node);
  template <class K>
  bool RemoveItem(const K& key);
  // Drops the key's item from the index, which destroys it (Item::Remove's last step).
  template <class K>
  void EraseKey(const K& key);
  template <class K>
  [[nodiscard]] ItemBase* FindItem(const K& key) const;
  template <class K>
  [[nodiscard]] size_t CountItems() const;  // the items keyed by K
  [[nodiscard]] ItemBase* GetItem(int node) const;
  // The items of the selected nodes, or of the cursor node when nothing is selected.
  [[nodiscard]] std::vector<ItemBase*> GetSelectedItems() const;
  virtual void Clear();

  // A refill of the rows under one parent that keeps the rows offered again instead of making
  // them anew, for a list refilled at every keystroke. BeginRefill forgets the hover, the cursor
  // and the selection as Clear does; KeepItem offers the row of a key again (it keeps its node,
  // its item and the controls on it) and AddItem places the new rows; EndRefill removes the rows
  // under `parent` that were neither kept nor added since BeginRefill. Offers and additions give
  // the rows their sequence, so ties sort as they would after Clear and a fill in the same order.
  void BeginRefill();
  template <class K>
  ItemBase* KeepItem(const K& key);  // the kept row, or null when the key has none
  void EndRefill(int parent);

  // 0: adding does not sort; 1: adding sorts the parent now; 2: the parent is sorted 100 ms
  // after the last newly queued parent.
  void SetUpdateMode(int mode);
  [[nodiscard]] int update_mode() const { return update_mode_; }
  void QueueSort(int node, int delay_ms);
  void SortNow(int node);
  // Sorts the children of `node` by `order` and keeps the cursor on its row.
  void SortChildren(int node, SortOrder order);
  [[nodiscard]] bool IsSortQueued(int node) const { return pending_sort_.count(node) != 0; }

  void SetHover(int node);
  [[nodiscard]] int hover() const { return hover_; }
  void SyncItemCtrls();
  virtual void GetSelectionMenu(appdata::MenuCmdList& list);
  virtual void ItemMouseEvent(int node, ItemMouse event, QPoint pos, Qt::KeyboardModifiers keys);
  void InvalidateMenuFor(int node);
  [[nodiscard]] bool IsMenuOpen() const { return open_menu_ != nullptr; }

  // The node table.
  [[nodiscard]] bool IsValid(int node) const;
  [[nodiscard]] int GetParent(int node) const;
  [[nodiscard]] const std::vector<int>& GetChildren(int node) const;
  [[nodiscard]] int GetChildCount(int node) const { return int(GetChildren(node).size()); }
  [[nodiscard]] bool IsOpen(int node) const;
  void Open(int node, bool open = true);
  void Close(int node) { Open(node, false); }
  void OpenDeep(int node, bool open);
  [[nodiscard]] int GetCursor() const { return cursor_; }
  // Puts the cursor on `node` (-1 none), scrolls it into view and runs WhenCursor.
  void SetCursor(int node);
  void ClearSelection();
  void SelectOne(int node, bool select);
  [[nodiscard]] bool IsSelected(int node) const;
  [[nodiscard]] bool IsMultiSelection() const { return selection_.size() > 1; }
  [[nodiscard]] const std::vector<int>& selection() const { return selection_; }

  // Lines: display line 0 is the root.
  [[nodiscard]] int GetLineCount() const;
  [[nodiscard]] int GetLineNode(int line) const;
  [[nodiscard]] int GetNodeLine(int node) const;    // -1 when the node has no line
  [[nodiscard]] QRect GetLineRect(int line) const;  // view coordinates (scroll applied)
  [[nodiscard]] int FindLineAt(int view_y) const;   // -1 when no line is there
  [[nodiscard]] int GetTotalHeight() const;
  // Rows are measured again: all of them, or the parent of `node` and below. Rows added,
  // removed, sorted or shown by opening their parent need no call: the lines follow them, and a
  // row is measured when it is new, when the view's width changed, or after its Refresh.
  void MarkDirty(int node = 0);
  void RepaintNode(int node);
  void ScrollTo(int y);
  [[nodiscard]] int GetScroll() const;

  bool letter_search = true;
  // Pixels each level below the top one is indented by.
  int level_indent = 0;
  std::function<void(int)> WhenItemAdded;
  std::function<void(int)> WhenItemRemoved;
  std::function<void()> WhenCursor;  // every change of the cursor node
  // A drag left the press point with the left button down.
  std::function<void()> WhenDrag;

  // A child control of an item: placed in the view, and its mouse moves count as the tree's.
  void AdoptItemCtrl(QWidget* ctrl);
  [[nodiscard]] QWidget* ItemCtrlParent() const { return viewport(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  // Around the tree's own changes of the scroll position and range: a scroll glide holds.
  virtual void HoldScrollGlide(bool /*hold*/) {}
  // True when the tree ignores this mouse event altogether (the trees that have no context
  // menu, no wheel or no double click).
  virtual bool SwallowMouse(ItemMouse event);
  // One mouse event at `pos` (viewport coordinates): hover and the item under the mouse.
  void HandleMouse(ItemMouse event, QPoint pos, Qt::KeyboardModifiers keys);
  // The letter search of one typed character; true when the key is taken.
  bool LetterSearch(uint32_t key);
  // Drops `node` (and below) from the tree's own state before it goes.
  void ForgetNode(int node);
  void RemoveNode(int node);  // the framework part: the node leaves the table
  // The node y of every line, brought up to date.
  void UpdateLines() const;

 private:
  friend class ItemBase;  // an item's Remove takes its node out of the table
  struct Node {
    int parent = -1;
    std::vector<int> children;
    ItemBase* item = nullptr;
    bool open = false;
    bool can_select = true;
  };
  struct KeyEntry {  // the index value: owns the item
    std::unique_ptr<ItemBase> item;
  };

  int AddNode(int parent, ItemBase* item);
  // The lines are laid out again, with the sizes the rows were last measured at.
  void MarkLinesDirty();
  void RunPendingSorts();
  void ShowContextMenu(QPoint global_pos);
  void UpdateScrollRange();
  [[nodiscard]] RowStyle StyleOf(int node) const;
  void ClickSelect(int node, Qt::KeyboardModifiers keys);

  jwbase::MapBase keys_;
  std::vector<Node> nodes_;      // by node id; removed nodes have parent -1 (except the root)
  std::vector<int> free_nodes_;  // ids to reuse
  std::set<int> pending_sort_;
  int update_mode_ = 1;
  int hover_ = -1;
  int cursor_ = -1;
  std::vector<int> selection_;
  std::unordered_set<int> visible_ctrls_;
  std::vector<int>* open_menu_nodes_ = nullptr;
  appdata::MenuCmdList* open_menu_ = nullptr;
  uint64_t next_serial_ = 1;  // the serials and sequences of the items
  uint32_t refill_ = 0;       // the refill running or last run
  QPoint press_pos_;
  bool left_down_ = false;
  bool drag_armed_ = false;
  bool layout_posted_ = false;

  mutable bool lines_dirty_ = true;
  // Advanced by MarkDirty and by a change of the view's width: a row measured in this round
  // keeps its size.
  mutable uint32_t measure_round_ = 1;
  mutable int measured_width_ = -1;  // the view's width when the rows were last measured
  mutable std::vector<int> line_nodes_;  // line -> node
  mutable std::vector<int> line_tops_;   // line -> content y; one extra entry: total height
  mutable std::vector<int> line_depths_;  // line -> depth below the root
  mutable std::vector<int> node_lines_;  // node -> line or -1
};

template <class K>
void Item<K>::Remove() {
  ItemTree* owner = tree();
  const bool placed = owner != nullptr && node() >= 0;
  ItemBase::Remove();
  if (placed) {
    owner->EraseKey(GetKey());  // destroys this item
  }
}

template <class T>
T* ItemTree::AddItem(int parent, const T& item) {
  using K = typename T::KeyType;
  if (item.tree() != nullptr || !IsValid(parent)) {
    return nullptr;
  }
  auto& index = keys_.Map<K, KeyEntry>().map;
  const K key = item.GetKey();
  const auto place = index.lower_bound(key);
  if (place != index.end() && !(key < place->first)) {
    return nullptr;
  }
  auto copy = std::make_unique<T>(item);
  T* stored = copy.get();
  index.emplace_hint(place, key, KeyEntry{std::move(copy)});
  stored->tree_ = this;
  stored->serial_ = next_serial_++;
  stored->sequence_ = stored->serial_;
  stored->refill_ = refill_;
  stored->node_ = AddNode(parent, stored);
  if (update_mode_ == 1) {
    SortNow(parent);
  } else if (update_mode_ == 2) {
    QueueSort(parent, 100);
  }
  if (WhenItemAdded) {
    WhenItemAdded(stored->node_);
  }
  return stored;
}

template <class K>
ItemBase* ItemTree::FindItem(const K& key) const {
  const auto* index = keys_.FindMap<K, KeyEntry>();
  if (index == nullptr) {
    return nullptr;
  }
  const auto it = index->map.find(key);
  return it == index->map.end() ? nullptr : it->second.item.get();
}

template <class K>
size_t ItemTree::CountItems() const {
  const auto* index = keys_.FindMap<K, KeyEntry>();
  return index == nullptr ? 0 : index->map.size();
}

template <class K>
ItemBase* ItemTree::KeepItem(const K& key) {
  ItemBase* item = FindItem(key);
  // A key offered twice keeps the place of its first offer, as AddItem refuses the second.
  if (item != nullptr && item->refill_ != refill_) {
    item->refill_ = refill_;
    item->sequence_ = next_serial_++;
  }
  return item;
}

template <class K>
bool ItemTree::RemoveItem(const K& key) {
  const ItemBase* item = FindItem(key);
  return item != nullptr && RemoveItem(item->node());
}

template <class K>
void ItemTree::EraseKey(const K& key) {
  if (auto* index = keys_.FindMap<K, KeyEntry>()) {
    const auto it = index->map.find(key);
    if (it != index->map.end()) {
      std::unique_ptr<ItemBase> doomed = std::move(it->second.item);
      index->map.erase(it);
    }
  }
}

}  // namespace contacts
