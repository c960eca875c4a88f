#include "contacts/item_tree.h"

#include "base/conversions.h"
#include "ctrls/popup_menu.h"
#include "skin/data_loader.h"
#include "skin/framework_styles.h"
#include "ui/time_callback.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <array>
#include <tuple>
#include <utility>

namespace contacts {

namespace {

constexpr int kSortTimer = 1;
constexpr int kItemTimerBase = 0x1000;
constexpr int kItemTimerSlots = 8;

// The first GBK code of each initial letter; the repeated entries leave out i, u and v.
constexpr std::array<int, 27> kPinyinBounds = {45217, 45252, 45760, 46317, 46825, 47009, 47296,
                                               47613, 48118, 48118, 49061, 49323, 49895, 50370,
                                               50613, 50621, 50905, 51386, 51445, 52217, 52697,
                                               52697, 52697, 52979, 53640, 54480, 55296};

// What the orders compare, read once per item and sort.
struct SortKey {
  int value;
  int time;
  std::string text;
  uint64_t sequence;
};

SortKey KeyOf(const ItemBase& item, SortOrder order) {
  const bool by_time = order == SortOrder::kTime || order == SortOrder::kTimeReverse;
  return {by_time ? 0 : item.GetSortValue(), by_time ? item.GetSortTime() : 0, item.GetSortText(),
          item.sequence()};
}

// Texts compare as unsigned bytes, a prefix first: std::string's own order on char_traits
// compares as unsigned char.
bool KeyLess(SortOrder order, const SortKey& a, const SortKey& b) {
  const auto ta = std::tie(a.value, a.time, a.text, a.sequence);
  const auto tb = std::tie(b.value, b.time, b.text, b.sequence);
  const bool reverse = order == SortOrder::kValueReverse || order == SortOrder::kTimeReverse;
  return reverse ? tb < ta : ta < tb;
}

const std::vector<int> kNoChildren;

}  // namespace

char PinyinInitial(int gbk_code) {
  if (gbk_code < kPinyinBounds.front() || gbk_code >= kPinyinBounds.back()) {
    return 0;
  }
  for (int i = 1; i <= 26; ++i) {
    if (gbk_code < kPinyinBounds[size_t(i)]) {
      return char('a' + i - 1);
    }
  }
  return 0;
}

bool ItemLess(SortOrder order, const ItemBase& a, const ItemBase& b) {
  return KeyLess(order, KeyOf(a, order), KeyOf(b, order));
}

// --- ItemBase ---

ItemBase::ItemBase(const ItemBase& /*other*/) {}

ItemBase::~ItemBase() {
  if (tree_ != nullptr && serial_ != 0) {
    for (int slot = 0; slot < kItemTimerSlots; ++slot) {
      if ((timer_slots_ & (1u << slot)) != 0) {
        ui::KillTimeCallback(tree_, TimerId(slot));
      }
    }
  }
}

int ItemBase::TimerId(int slot) const {
  return kItemTimerBase + int(serial_ % 0x7ffff) * kItemTimerSlots + slot;
}

void ItemBase::SetItemTimer(int slot, int delay_ms, std::function<void()> callback) {
  if (tree_ != nullptr) {
    timer_slots_ |= uint8_t(1u << slot);
    ui::SetTimeCallback(tree_, delay_ms, std::move(callback), TimerId(slot));
  }
}

void ItemBase::KillItemTimer(int slot) {
  if (tree_ != nullptr) {
    ui::KillTimeCallback(tree_, TimerId(slot));
  }
}

bool ItemBase::IsHover() const { return tree_ != nullptr && tree_->hover() == node_; }

void ItemBase::Remove() {
  if (tree_ == nullptr || node_ < 0) {
    return;
  }
  const std::vector<int> children = tree_->GetChildren(node_);
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    ItemBase* child = tree_->GetItem(*it);
    if (child == nullptr) {
      continue;
    }
    if (tree_->WhenItemRemoved) {
      tree_->WhenItemRemoved(*it);
    }
    tree_->InvalidateMenuFor(*it);
    child->Remove();
  }
  tree_->ForgetNode(node_);
  tree_->ClearSelection();
  tree_->RemoveNode(node_);
  node_ = -1;
  visible_ = false;
}

void ItemBase::Refresh() {
  if (tree_ == nullptr || node_ < 0) {
    return;
  }
  const QSize size = GetSize();
  if (cached_size_ != QSize(-1, -1) && size.height() != cached_size_.height()) {
    tree_->MarkDirty(tree_->GetParent(node_));
  }
  cached_size_ = size;
  measured_ = tree_->measure_round_;
  tree_->RepaintNode(node_);
}

QSize ItemBase::GetTextSize() const {
  const QFontMetrics metrics(GetFont());
  return {metrics.horizontalAdvance(QString::fromStdString(GetText())), metrics.height()};
}

bool ItemBase::CountsSelected(const RowStyle& style) const {
  return style.selected || (style.cursor && tree_ != nullptr && !tree_->IsMultiSelection());
}

void ItemBase::Layout() {
  const QSize image = GetImageSize();
  const QSize text = GetTextSize();
  const int h = std::max(image.height(), text.height());
  image_rect = QRect(QPoint(0, (h - image.height()) / 2), image);
  text_rect = QRect(QPoint(image.width() + 6, (h - text.height()) / 2), text);
  sub_text_rect = QRect(text_rect.right() + 1 + 2, text_rect.top(), 1, text.height());
}

void ItemBase::Paint(QPainter& painter, const QRect& content, const RowStyle& /*style*/) {
  PaintContent(painter, content, GetInk());
}

void ItemBase::PaintContent(QPainter& painter, const QRect& content, const QColor& ink) {
  Layout();
  const QPoint origin = content.topLeft();
  const QImage image = GetImage();
  if (!image.isNull()) {
    painter.drawImage(image_rect.translated(origin), image);
  }
  painter.setFont(GetFont());
  painter.setPen(ink);
  const QRect text = text_rect.translated(origin);
  painter.drawText(text.left(), text.top() + QFontMetrics(GetFont()).ascent(),
                   QString::fromStdString(GetText()));
}

void ItemBase::PaintBackground(QPainter& painter, const QRect& row, const RowStyle& style) {
  const bool selected = CountsSelected(style);
  if (!selected && ((QApplication::mouseButtons() & Qt::LeftButton) || !IsHover())) {
    return;
  }
  QRect area = row;
  if (tree_ != nullptr) {
    area.setLeft(std::max(area.left(), 0));
    area.setRight(std::min(area.right(), tree_->viewport()->width() - 1));
  }
  painter.fillRect(area, selected ? GetSelectedPaper() : GetHoverPaper());
}

QColor ItemBase::GetInk() const { return QColor(Qt::black); }

QFont ItemBase::GetFont() const { return skin::StandardFont(); }

QColor ItemBase::GetSelectedPaper() const {
  return jwbase::GetDataLoader().Get<QColor>("feed_bg_sel_col", QColor(200, 224, 247));
}

QColor ItemBase::GetHoverPaper() const {
  return jwbase::GetDataLoader().Get<QColor>("feed_bg_mover_col", QColor(229, 240, 251));
}

QSize ItemBase::GetSize() const {
  const QMargins margins = GetMargins();
  const int width = tree_ != nullptr ? tree_->viewport()->width() : 0;
  return {width, GetImageSize().height() + margins.top() + margins.bottom()};
}

std::string ItemBase::GetSortText() const {
  std::string text = GetText();
  if (text == sort_source_) {
    return sort_text_;  // the empty text too: it lowers and converts to itself
  }
  std::string lower = text;
  // Lower case of plain ASCII without the trip through UTF-16.
  if (std::all_of(lower.begin(), lower.end(), [](char c) { return uint8_t(c) < 0x80; })) {
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  } else {
    lower = QString::fromStdString(lower).toLower().toStdString();
  }
  std::string gbk;
  sort_text_ = jwbase::Utf8ToGbk(lower, gbk) ? std::move(gbk) : std::move(lower);
  sort_source_ = std::move(text);
  return sort_text_;
}

void ItemBase::MouseLeave() {
  if (tree_ != nullptr && !tree_->toolTip().isEmpty()) {
    QToolTip::hideText();
    tree_->setToolTip(QString());
  }
}

void ItemBase::MouseEnter() {
  if (tree_ == nullptr) {
    return;
  }
  const QString tip = QString::fromStdString(GetTip());
  if (tree_->toolTip() != tip) {
    QToolTip::hideText();
    tree_->setToolTip(tip);
  }
}

void ItemBase::MouseEvent(ItemMouse event, QPoint /*pos*/, Qt::KeyboardModifiers /*keys*/) {
  if (event == ItemMouse::kLeftDouble) {
    Activate();
  }
}

bool ItemBase::GetItemY(int& y) const {
  if (tree_ == nullptr || node_ < 0) {
    return false;
  }
  const int line = tree_->GetNodeLine(node_);
  if (line < 0) {
    return false;
  }
  y = tree_->GetLineRect(line).top();
  return true;
}

// --- ItemTree ---

ItemTree::ItemTree(QWidget* parent) : QAbstractScrollArea(parent) {
  nodes_.push_back(Node{-1, {}, nullptr, true, false});
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  setFrameShape(QFrame::NoFrame);
  viewport()->setMouseTracking(true);
  viewport()->setAutoFillBackground(true);
  viewport()->setBackgroundRole(QPalette::Base);
  setContextMenuPolicy(Qt::PreventContextMenu);
}

ItemTree::~ItemTree() {
  ui::KillAllTimeCallbacks(this);
  WhenItemAdded = nullptr;
  WhenItemRemoved = nullptr;
  Clear();
}

bool ItemTree::IsValid(int node) const {
  return node == 0 || (node > 0 && node < int(nodes_.size()) && nodes_[size_t(node)].parent >= 0);
}

int ItemTree::GetParent(int node) const { return IsValid(node) ? nodes_[size_t(node)].parent : -1; }

const std::vector<int>& ItemTree::GetChildren(int node) const {
  return IsValid(node) ? nodes_[size_t(node)].children : kNoChildren;
}

ItemBase* ItemTree::GetItem(int node) const {
  return node >= 0 && IsValid(node) ? nodes_[size_t(node)].item : nullptr;
}

int ItemTree::AddNode(int parent, ItemBase* item) {
  int id;
  if (!free_nodes_.empty()) {
    id = free_nodes_.back();
    free_nodes_.pop_back();
  } else {
    id = int(nodes_.size());
    nodes_.emplace_back();
  }
  nodes_[size_t(id)] = Node{parent, {}, item, false, item->CanSelect()};
  nodes_[size_t(parent)].children.push_back(id);
  MarkLinesDirty();
  return id;
}

void ItemTree::ForgetNode(int node) {
  if (hover_ == node) {
    hover_ = -1;
  }
  pending_sort_.erase(node);
  visible_ctrls_.erase(node);
  std::erase(selection_, node);
  if (cursor_ == node) {
    cursor_ = -1;
  }
}

void ItemTree::RemoveNode(int node) {
  if (node <= 0 || !IsValid(node)) {
    return;
  }
  // From the back: a refill removes its stale rows from the last child on.
  auto& siblings = nodes_[size_t(nodes_[size_t(node)].parent)].children;
  const auto it = std::find(siblings.rbegin(), siblings.rend(), node);
  if (it != siblings.rend()) {
    siblings.erase(std::next(it).base());
  }
  for (int child : std::vector<int>(nodes_[size_t(node)].children)) {
    ForgetNode(child);
    RemoveNode(child);
  }
  nodes_[size_t(node)] = Node{};
  free_nodes_.push_back(node);
  MarkLinesDirty();
}

bool ItemTree::RemoveItem(int node) {
  ItemBase* item = GetItem(node);
  if (item == nullptr) {
    return false;
  }
  if (WhenItemRemoved) {
    WhenItemRemoved(node);
  }
  InvalidateMenuFor(node);
  item->Remove();
  return true;
}

std::vector<ItemBase*> ItemTree::GetSelectedItems() const {
  std::vector<ItemBase*> items;
  if (selection_.empty()) {
    if (ItemBase* item = GetItem(cursor_)) {
      items.push_back(item);
    }
    return items;
  }
  for (auto it = selection_.rbegin(); it != selection_.rend(); ++it) {
    if (ItemBase* item = GetItem(*it)) {
      items.push_back(item);
    }
  }
  return items;
}

void ItemTree::Clear() {
  hover_ = -1;
  pending_sort_.clear();
  ui::KillTimeCallback(this, kSortTimer);
  selection_.clear();
  cursor_ = -1;
  visible_ctrls_.clear();
  nodes_.resize(1);
  nodes_[0].children.clear();
  free_nodes_.clear();
  // The items go with their keys; they find their nodes gone.
  const jwbase::MapBase doomed = std::move(keys_);
  keys_ = jwbase::MapBase();
  InvalidateMenuFor(-1);
  MarkLinesDirty();
}

void ItemTree::BeginRefill() {
  ++refill_;
  SetHover(-1);  // a kept row hides what it shows under the mouse
  selection_.clear();
  cursor_ = -1;
  viewport()->update();
}

void ItemTree::EndRefill(int parent) {
  if (!IsValid(parent)) {
    return;
  }
  std::vector<int>& children = nodes_[size_t(parent)].children;
  // The stale rows go to the end in their order, so that each removal takes the last child.
  const auto stale = std::stable_partition(children.begin(), children.end(), [this](int child) {
    const ItemBase* item = GetItem(child);
    return item == nullptr || item->refill_ == refill_;
  });
  const std::vector<int> doomed(stale, children.end());
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
    RemoveItem(*it);
  }
}

void ItemTree::SetUpdateMode(int mode) {
  update_mode_ = mode;
  if (mode == 1) {
    ui::KillTimeCallback(this, kSortTimer);
    RunPendingSorts();
  }
}

void ItemTree::QueueSort(int node, int delay_ms) {
  if (!pending_sort_.insert(node).second) {
    return;
  }
  ui::KillTimeCallback(this, kSortTimer);
  ui::SetTimeCallback(
      this, delay_ms, [this] { RunPendingSorts(); }, kSortTimer);
}

void ItemTree::RunPendingSorts() {
  std::set<int> nodes;
  nodes.swap(pending_sort_);
  for (int node : nodes) {
    if (IsValid(node)) {
      SortChildren(node, SortOrder::kValue);
    }
  }
}

void ItemTree::SortNow(int node) {
  SortChildren(node, SortOrder::kValue);
  pending_sort_.erase(node);
}

void ItemTree::SortChildren(int node, SortOrder order) {
  if (!IsValid(node)) {
    return;
  }
  const int cursor = cursor_;
  auto& children = nodes_[size_t(node)].children;
  std::vector<std::pair<SortKey, int>> keyed;
  keyed.reserve(children.size());
  for (int child : children) {
    const ItemBase* item = GetItem(child);
    keyed.emplace_back(item != nullptr ? KeyOf(*item, order) : SortKey{0, 0, {}, 0}, child);
  }
  const auto less = [order](const auto& a, const auto& b) {
    return KeyLess(order, a.first, b.first);
  };
  // A refill leaves the rows it kept in their order and puts the new ones after them: only
  // what follows the ordered start is sorted, then merged in.
  const auto unsorted = std::is_sorted_until(keyed.begin(), keyed.end(), less);
  std::sort(unsorted, keyed.end(), less);
  std::inplace_merge(keyed.begin(), unsorted, keyed.end(), less);
  for (size_t i = 0; i < keyed.size(); ++i) {
    children[i] = keyed[i].second;
  }
  MarkLinesDirty();
  if (cursor > 0 && cursor == GetParent(node)) {
    SetCursor(cursor);
  }
}

// --- lines ---

void ItemTree::MarkDirty(int /*node*/) {
  ++measure_round_;
  MarkLinesDirty();
}

void ItemTree::MarkLinesDirty() {
  // Lines still dirty have an update pending since they were marked: a paint measures them.
  if (!lines_dirty_) {
    viewport()->update();
  }
  lines_dirty_ = true;
  if (!layout_posted_) {
    layout_posted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          layout_posted_ = false;
          UpdateScrollRange();
          SyncItemCtrls();
        },
        Qt::QueuedConnection);
  }
}

void ItemTree::UpdateLines() const {
  if (!lines_dirty_) {
    return;
  }
  lines_dirty_ = false;
  if (viewport()->width() != measured_width_) {
    ++measure_round_;  // the rows are as wide as the view
    measured_width_ = viewport()->width();
  }
  line_nodes_.clear();
  line_tops_.clear();
  node_lines_.assign(nodes_.size(), -1);
  line_depths_.clear();
  int y = 0;
  // Depth first, the root first with no height.
  std::vector<std::pair<int, int>> stack{{0, 0}};  // node, depth
  while (!stack.empty()) {
    const auto [node, depth] = stack.back();
    stack.pop_back();
    node_lines_[size_t(node)] = int(line_nodes_.size());
    line_nodes_.push_back(node);
    line_tops_.push_back(y);
    line_depths_.push_back(depth);
    if (ItemBase* item = nodes_[size_t(node)].item) {
      if (item->measured_ != measure_round_) {
        item->cached_size_ = item->GetSize();
        item->measured_ = measure_round_;
      }
      y += item->cached_size_.height();
    }
    const Node& n = nodes_[size_t(node)];
    if (n.open) {
      for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) {
        stack.emplace_back(*it, depth + 1);
      }
    }
  }
  line_tops_.push_back(y);
}

int ItemTree::GetLineCount() const {
  UpdateLines();
  return int(line_nodes_.size());
}

int ItemTree::GetLineNode(int line) const {
  UpdateLines();
  return line >= 0 && line < int(line_nodes_.size()) ? line_nodes_[size_t(line)] : -1;
}

int ItemTree::GetNodeLine(int node) const {
  UpdateLines();
  return node >= 0 && node < int(node_lines_.size()) ? node_lines_[size_t(node)] : -1;
}

QRect ItemTree::GetLineRect(int line) const {
  UpdateLines();
  if (line < 0 || line >= int(line_nodes_.size())) {
    return {};
  }
  const int top = line_tops_[size_t(line)] - GetScroll();
  // Top-level rows (depth 1) start at the left edge: the root has no line.
  const int left = level_indent * std::max(0, line_depths_[size_t(line)] - 1);
  return {left, top, viewport()->width() - left,
          line_tops_[size_t(line) + 1] - line_tops_[size_t(line)]};
}

int ItemTree::FindLineAt(int view_y) const {
  UpdateLines();
  const int y = view_y + GetScroll();
  if (y < 0 || line_tops_.empty() || y >= line_tops_.back()) {
    return -1;
  }
  const auto it = std::upper_bound(line_tops_.begin(), line_tops_.end() - 1, y);
  int line = int(it - line_tops_.begin()) - 1;
  // Lines of no height share their top with the next line: take the one that has height.
  while (line + 1 < int(line_nodes_.size()) && line_tops_[size_t(line) + 1] <= y) {
    ++line;
  }
  return line;
}

int ItemTree::GetTotalHeight() const {
  UpdateLines();
  return line_tops_.back();
}

int ItemTree::GetScroll() const { return verticalScrollBar()->value(); }

void ItemTree::ScrollTo(int y) {
  UpdateScrollRange();
  HoldScrollGlide(true);
  verticalScrollBar()->setValue(y);
  HoldScrollGlide(false);
}

void ItemTree::UpdateScrollRange() {
  const int total = GetTotalHeight();
  const int view = viewport()->height();
  HoldScrollGlide(true);
  verticalScrollBar()->setPageStep(view);
  verticalScrollBar()->setSingleStep(20);
  verticalScrollBar()->setRange(0, std::max(0, total - view));
  HoldScrollGlide(false);
}

void ItemTree::RepaintNode(int node) {
  const int line = GetNodeLine(node);
  if (line >= 0) {
    viewport()->update(GetLineRect(line));
  }
}

// --- open, cursor, selection ---

bool ItemTree::IsOpen(int node) const { return IsValid(node) && nodes_[size_t(node)].open; }

void ItemTree::Open(int node, bool open) {
  if (!IsValid(node) || nodes_[size_t(node)].open == open) {
    return;
  }
  nodes_[size_t(node)].open = open;
  // The row may look different open (a group's picture); the rows it shows are measured when
  // they were not in this round.
  if (ItemBase* item = GetItem(node)) {
    item->measured_ = 0;
  }
  MarkLinesDirty();
}

void ItemTree::OpenDeep(int node, bool open) {
  for (int child : GetChildren(node)) {
    OpenDeep(child, open);
  }
  if (node != 0) {
    Open(node, open);
  }
}

void ItemTree::SetCursor(int node) {
  if (node >= 0 && !IsValid(node)) {
    node = -1;
  }
  cursor_ = node;
  const int line = GetNodeLine(node);
  if (node > 0 && line >= 0) {
    UpdateScrollRange();
    const QRect r = GetLineRect(line);
    if (r.top() < 0) {
      ScrollTo(GetScroll() + r.top());
    } else if (r.bottom() >= viewport()->height()) {
      ScrollTo(GetScroll() + r.bottom() + 1 - viewport()->height());
    }
  }
  viewport()->update();
  if (WhenCursor) {
    WhenCursor();
  }
}

void ItemTree::ClearSelection() {
  if (!selection_.empty()) {
    selection_.clear();
    viewport()->update();
  }
}

void ItemTree::SelectOne(int node, bool select) {
  if (!IsValid(node) || node == 0) {
    return;
  }
  std::erase(selection_, node);
  if (select && nodes_[size_t(node)].can_select) {
    selection_.push_back(node);
  }
  viewport()->update();
}

bool ItemTree::IsSelected(int node) const {
  return std::find(selection_.begin(), selection_.end(), node) != selection_.end();
}

void ItemTree::ClickSelect(int node, Qt::KeyboardModifiers keys) {
  if (keys & Qt::ControlModifier) {
    SelectOne(node, !IsSelected(node));
  } else if ((keys & Qt::ShiftModifier) && cursor_ > 0) {
    const int from = GetNodeLine(cursor_);
    const int to = GetNodeLine(node);
    ClearSelection();
    for (int line = std::min(from, to); line <= std::max(from, to); ++line) {
      SelectOne(GetLineNode(line), true);
    }
  } else {
    ClearSelection();
    SelectOne(node, true);
  }
  SetCursor(node);
}

RowStyle ItemTree::StyleOf(int node) const { return {IsSelected(node), node == cursor_}; }

// --- painting and item controls ---

void ItemTree::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(viewport());
  const int height = viewport()->height();
  int line = std::max(FindLineAt(0), 1);
  for (; line < GetLineCount(); ++line) {
    const QRect row = GetLineRect(line);
    if (row.top() >= height) {
      break;
    }
    const int node = GetLineNode(line);
    ItemBase* item = GetItem(node);
    if (item == nullptr || row.height() <= 0) {
      continue;
    }
    const RowStyle style = StyleOf(node);
    item->PaintBackground(painter, row, style);
    item->Paint(painter, row.marginsRemoved(item->GetMargins()), style);
  }
}

void ItemTree::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Rows are measured with the view's width; a change of height alone moves no line.
  if (viewport()->width() != measured_width_) {
    MarkDirty(0);
  }
  UpdateScrollRange();
  SyncItemCtrls();
}

void ItemTree::scrollContentsBy(int /*dx*/, int /*dy*/) {
  viewport()->update();
  SyncItemCtrls();
}

void ItemTree::SyncItemCtrls() {
  std::unordered_set<int> now;
  const int height = viewport()->height();
  const int first = FindLineAt(0);
  for (int line = std::max(first, 1); first >= 0 && line < GetLineCount(); ++line) {
    const QRect row = GetLineRect(line);
    if (row.top() >= height) {
      break;
    }
    const int node = GetLineNode(line);
    ItemBase* item = GetItem(node);
    if (item == nullptr) {
      continue;
    }
    now.insert(node);
    item->visible_ = true;
    if (visible_ctrls_.count(node) == 0) {
      item->SyncCtrls();
    }
    const QRect rect = row.marginsRemoved(item->GetMargins());
    if (rect != item->rect_) {
      item->rect_ = rect;
      item->LayoutCtrls();
    }
  }
  for (int node : visible_ctrls_) {
    if (now.count(node) == 0) {
      if (ItemBase* item = GetItem(node)) {
        item->visible_ = false;
        item->SyncCtrls();
      }
    }
  }
  visible_ctrls_ = std::move(now);
}

void ItemTree::AdoptItemCtrl(QWidget* ctrl) {
  ctrl->setParent(viewport());
  ctrl->setMouseTracking(true);
  ctrl->installEventFilter(this);
}

bool ItemTree::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseMove && watched != viewport()) {
    auto* widget = qobject_cast<QWidget*>(watched);
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (widget != nullptr && widget->parentWidget() == viewport()) {
      HandleMouse(ItemMouse::kMove, widget->mapTo(viewport(), mouse->position().toPoint()),
                  mouse->modifiers());
    }
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

// --- mouse ---

bool ItemTree::SwallowMouse(ItemMouse /*event*/) { return false; }

void ItemTree::HandleMouse(ItemMouse event, QPoint pos, Qt::KeyboardModifiers keys) {
  const int line = FindLineAt(pos.y());
  const int node = GetLineNode(line);
  if (line <= 0 || GetItem(node) == nullptr) {
    SetHover(-1);
    return;
  }
  ItemMouseEvent(node, event, pos - GetLineRect(line).topLeft(), keys);
}

void ItemTree::ItemMouseEvent(int node, ItemMouse event, QPoint pos, Qt::KeyboardModifiers keys) {
  SetHover(node);
  if (ItemBase* item = GetItem(node)) {
    item->MouseEvent(event, pos, keys);
  }
}

void ItemTree::SetHover(int node) {
  if (node == hover_) {
    return;
  }
  if (ItemBase* old = GetItem(hover_)) {
    old->MouseLeave();
    RepaintNode(hover_);
  }
  hover_ = node;
  if (ItemBase* item = GetItem(node)) {
    item->MouseEnter();
    RepaintNode(node);
  }
}

void ItemTree::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const int line = FindLineAt(pos.y());
  const int node = line > 0 ? GetLineNode(line) : -1;
  if (event->button() == Qt::LeftButton) {
    if (SwallowMouse(ItemMouse::kLeftDown)) {
      return;
    }
    left_down_ = true;
    drag_armed_ = node > 0;
    press_pos_ = pos;
    if (node > 0) {
      ClickSelect(node, event->modifiers());
    }
    HandleMouse(ItemMouse::kLeftDown, pos, event->modifiers());
  } else if (event->button() == Qt::RightButton) {
    if (SwallowMouse(ItemMouse::kRightDown)) {
      return;
    }
    if (node > 0 && !IsSelected(node)) {
      ClickSelect(node, {});
    } else if (node > 0) {
      SetCursor(node);
    }
    HandleMouse(ItemMouse::kRightDown, pos, event->modifiers());
    ShowContextMenu(event->globalPosition().toPoint());
  }
}

void ItemTree::mouseReleaseEvent(QMouseEvent* event) {
  const ItemMouse what =
      event->button() == Qt::RightButton ? ItemMouse::kRightUp : ItemMouse::kLeftUp;
  if (event->button() == Qt::LeftButton) {
    left_down_ = false;
    drag_armed_ = false;
  }
  if (SwallowMouse(what)) {
    return;
  }
  HandleMouse(what, event->position().toPoint(), event->modifiers());
}

void ItemTree::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    SwallowMouse(ItemMouse::kRightDown);
    return;
  }
  if (SwallowMouse(ItemMouse::kLeftDouble)) {
    return;
  }
  HandleMouse(ItemMouse::kLeftDouble, event->position().toPoint(), event->modifiers());
}

void ItemTree::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (left_down_ && drag_armed_ &&
      (pos - press_pos_).manhattanLength() >= QApplication::startDragDistance()) {
    drag_armed_ = false;
    left_down_ = false;
    if (WhenDrag) {
      WhenDrag();
    }
    return;
  }
  if (SwallowMouse(ItemMouse::kMove)) {
    return;
  }
  HandleMouse(ItemMouse::kMove, pos, event->modifiers());
}

void ItemTree::wheelEvent(QWheelEvent* event) {
  if (SwallowMouse(ItemMouse::kWheel)) {
    event->accept();
    return;
  }
  QAbstractScrollArea::wheelEvent(event);
}

void ItemTree::leaveEvent(QEvent* event) {
  QAbstractScrollArea::leaveEvent(event);
  QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr || (focus != this && !isAncestorOf(focus))) {
    SetHover(-1);
  }
}

void ItemTree::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

void ItemTree::ShowContextMenu(QPoint global_pos) {
  std::vector<int> nodes = selection_;
  if (nodes.empty() && cursor_ > 0) {
    nodes.push_back(cursor_);
  }
  appdata::MenuCmdList list;
  GetSelectionMenu(list);
  if (list.commands().empty()) {
    return;
  }
  open_menu_nodes_ = &nodes;
  open_menu_ = &list;
  QPointer<ItemTree> alive(this);
  ctrls::ExecPopupMenu(*this, global_pos, [&](QMenu& menu) { list.ShowMenu(menu); });
  if (alive) {
    open_menu_nodes_ = nullptr;
    open_menu_ = nullptr;
  }
}

void ItemTree::GetSelectionMenu(appdata::MenuCmdList& list) {
  const std::vector<ItemBase*> items = GetSelectedItems();
  for (size_t i = 0; i < items.size(); ++i) {
    if (i == 0) {
      items[i]->GetMenu(list);
    } else {
      appdata::MenuCmdList other;
      items[i]->GetMenu(other);
      list.Intersect(other);
    }
  }
}

void ItemTree::InvalidateMenuFor(int node) {
  if (open_menu_ == nullptr) {
    return;
  }
  if (node >= 0 && std::find(open_menu_nodes_->begin(), open_menu_nodes_->end(), node) ==
                       open_menu_nodes_->end()) {
    return;
  }
  open_menu_->MarkAll();
  open_menu_ = nullptr;
  open_menu_nodes_ = nullptr;
}

// --- keys and focus ---

void ItemTree::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    for (ItemBase* item : GetSelectedItems()) {
      item->Activate();
    }
    event->accept();
    return;
  }
  if (key == Qt::Key_Up || key == Qt::Key_Down) {
    const int line = GetNodeLine(cursor_);
    if (key == Qt::Key_Up && line == 1) {
      SetCursor(0);
      event->ignore();
      return;
    }
    const int next =
        key == Qt::Key_Up ? std::max(line - 1, 1) : std::min(line + 1, GetLineCount() - 1);
    if (next >= 1 && next < GetLineCount()) {
      ClickSelect(GetLineNode(next), event->modifiers() & Qt::ShiftModifier);
    }
    event->accept();
    return;
  }
  const QString text = event->text();
  if (letter_search && !text.isEmpty() && text.at(0).unicode() >= 32 &&
      !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    LetterSearch(text.at(0).unicode());
    event->accept();
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

bool ItemTree::LetterSearch(uint32_t key) {
  const int lines = GetLineCount();
  const int cursor_line = std::max(GetNodeLine(cursor_), 0);
  for (int step = 1; step <= lines; ++step) {
    const int line = (cursor_line + step) % lines;
    const int node = GetLineNode(line);
    const ItemBase* item = GetItem(node);
    if (item == nullptr) {
      continue;
    }
    const std::string text = item->GetSortText();
    if (text.empty()) {
      continue;
    }
    const auto first = uint8_t(text[0]);
    bool match = false;
    if (first < 128) {
      match = first == key;
    } else if (text.size() >= 2) {
      match = uint8_t(PinyinInitial(first * 256 + uint8_t(text[1]))) == key;
    }
    if (match) {
      if (item->CanOpen()) {
        Open(node);
      }
      ClickSelect(node, {});
      return true;
    }
  }
  return true;
}

void ItemTree::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  if (cursor_ <= 0 && !GetChildren(0).empty()) {
    const int first = GetChildren(0).front();
    const int line = GetNodeLine(first);
    if (line >= 0 && GetLineRect(line).top() >= 0) {
      SetCursor(first);
    }
  }
}

}  // namespace contacts
