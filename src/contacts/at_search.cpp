/*
 * Fills and drives the popup that offers friends for an "@" mention, from the look of a row to the
 * choice of a friend. The tree owns the items; its row list points at them best first, and the
 * highlight, the key moves and the choice are indexes into that list. A refill filters, sorts and
 * then takes the row list from the display, after which a callback lets the popup fit its height
 * and highlight row 0. Hovered lines come back through a second callback. Code that adds or sorts
 * items has to rebuild the row list before it highlights.
 */
#include "contacts/at_search.h"

#include "net/logging.h"
#include "skin/framework_styles.h"
#include "storage/data_manager.h"

#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace contacts {

namespace {

// The row background: white with a light blue rule along the top edge.
std::shared_ptr<const QImage> RowBackground() {
  // Built on first use and shared by the rows, so each row holds a pointer instead of its own
  // image.
  static const std::shared_ptr<const QImage> image = [] {
    auto made =
        std::make_shared<QImage>(180, AtBuddyItem::kRowHeight, QImage::Format_ARGB32_Premultiplied);
    made->fill(Qt::white);
    QPainter painter(made.get());
    painter.setPen(QColor(206, 225, 238));
    painter.drawLine(0, 0, 181, 0);
    // The painter still points at the image here; the returned pointer keeps it alive until the
    // painter ends with this scope.
    return std::shared_ptr<const QImage>(std::move(made));
  }();
  return image;
}

// "宋体" where it is installed, else the installed CJK face.
QFont SongFont(int pixels) {
  QFont font = skin::StandardFont();
  font.setFamilies({QString::fromUtf8("宋体"), QStringLiteral("SimSun"),
                    QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")});
  font.setPixelSize(pixels);
  font.setBold(false);
  return font;
}

}  // namespace

// --- AtBuddyItem ---

AtBuddyItem::AtBuddyItem(jwtalk::Buddy* buddy, ContactsClient* client, int order_mode)
    : SearchBuddyItem(buddy, nullptr, client, order_mode, false, false),
      background_(RowBackground()) {}

QSize AtBuddyItem::GetTextSize() const {
  const QFontMetrics metrics(GetFont());
  return {metrics.horizontalAdvance(QString::fromStdString(GetText())) + 20, metrics.height()};
}

// The popup's heights count 40 pixels a row; the margins and head alone give 36.
QSize AtBuddyItem::GetSize() const { return {BuddyItem::GetSize().width(), kRowHeight}; }

void AtBuddyItem::PaintBackground(QPainter& painter, const QRect& row, const RowStyle& /*style*/) {
  if (highlight_ != 0) {
    painter.fillRect(row, QColor(0, 94, 172));
  } else {
    // The image is scaled to the row's rectangle, so its 180 pixels need not match the row's
    // width.
    painter.drawImage(row, *background_);
  }
}

QColor AtBuddyItem::GetInk() const {
  return highlight_ != 0 ? QColor(Qt::white) : QColor(Qt::black);
}

QFont AtBuddyItem::GetFont() const { return SongFont(14); }

// --- AtSearchTree ---

AtSearchTree::AtSearchTree(QWidget* parent) : SearchTree(parent) {
  setCursor(Qt::PointingHandCursor);
  // The viewport is a widget of its own inside the scroll area, so it is given the cursor too.
  viewport()->setCursor(Qt::PointingHandCursor);
  // A row that goes between refills leaves the row list with it.
  WhenItemRemoved = [this](int node) {
    // The row list holds bare pointers: without this erase a later highlight would write to an
    // item that is gone.
    if (AtBuddyItem* row = GetAtBuddyItem(node)) {
      std::erase(rows, row);
    }
  };
}

void AtSearchTree::HideScrollBars() {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void AtSearchTree::AddListRow(jwtalk::Buddy* buddy) {
  AddItem(0, AtBuddyItem(buddy, client(), list_kind() == 1 ? 1 : 0));
}

void AtSearchTree::Clear() {
  // The pointers are dropped before the items they point at.
  rows.clear();
  SearchTree::Clear();
}

void AtSearchTree::ResetAll() {
  HideScrollBars();
  // A refill follows the keys typed after "@": its lines are for debugging only, or the log
  // grows by two lines a key.
  net::LogLine(net::LogSeverity::kVerbose) << "AtSearchTree: ResetAll with Sort.";
  // Refilled at every keystroke of a mention: the rows of friends that still match stay, and
  // the sort then only places the new ones.
  const bool keep_rows = list_mode() && model() != nullptr;
  if (keep_rows) {
    rows.clear();  // taken from the display again below
    BeginRefill();
  } else {
    Clear();
  }
  const int mode = update_mode();
  // Updates stay in mode 0 while rows come and go; the caller's mode is put back before the
  // callback runs.
  SetUpdateMode(0);
  if (keep_rows) {
    for (jwtalk::Buddy* buddy : ListCandidates()) {
      // KeepItem answers null for a friend who has no row yet, so only those get a new one.
      if (Accepts(buddy, nullptr) && KeepItem(BuddyKey{buddy, nullptr}) == nullptr) {
        AddListRow(buddy);  // a second row of a friend is refused by its key
      }
    }
    EndRefill(0);
    Sort(order_);
    net::LogLine(net::LogSeverity::kVerbose) << "BuddyTree: reset all done.";
    // Has to follow the sort, since the row list is read off the display lines.
    TakeRowsFromDisplay();
  }
  SetUpdateMode(mode);
  if (WhenResetDone) {
    WhenResetDone();
  }
}

// The orders that start at the top scroll there first; those that end at the bottom scroll after
// sorting. Any other value changes nothing.
void AtSearchTree::Sort(int order) {
  switch (order) {
    case 0:
      ScrollTo(0);
      SortChildren(0, SortOrder::kValue);
      break;
    case 1:
      SortChildren(0, SortOrder::kValueReverse);
      ScrollTo(GetTotalHeight());
      break;
    case 2:
      ScrollTo(0);
      SortChildren(0, SortOrder::kTimeReverse);
      break;
    case 3:
      SortChildren(0, SortOrder::kTime);
      ScrollTo(GetTotalHeight());
      break;
    default:
      break;
  }
}

AtBuddyItem* AtSearchTree::GetItemAtLine(int line) const {
  return GetAtBuddyItem(GetLineNode(line));
}

AtBuddyItem* AtSearchTree::GetAtBuddyItem(int node) const {
  return node < 0 ? nullptr : dynamic_cast<AtBuddyItem*>(GetItem(node));
}

void AtSearchTree::TakeRowsFromDisplay() {
  rows.clear();
  for (int line = 1; line < GetLineCount(); ++line) {
    if (AtBuddyItem* row = GetItemAtLine(line)) {
      rows.push_back(row);
    }
  }
  if (order_ == 1 || order_ == 3) {
    // With order 1 and the lines c, b, a from the top, the row list becomes a, b, c.
    std::reverse(rows.begin(), rows.end());  // sorted from the bottom: the best row is last
  }
}

bool AtSearchTree::SwallowMouse(ItemMouse event) {
  return event == ItemMouse::kWheel || event == ItemMouse::kLeftDouble ||
         event == ItemMouse::kRightDown || event == ItemMouse::kRightUp;
}

void AtSearchTree::ItemMouseEvent(int node, ItemMouse event, QPoint pos,
                                  Qt::KeyboardModifiers keys) {
  if (rows.empty() || node < 1) {
    return;
  }
  const int line = GetNodeLine(node);
  if (WhenHoverLine && line >= 1) {
    WhenHoverLine(line - 1);
  }
  if (event == ItemMouse::kLeftUp) {
    SearchTree::ItemMouseEvent(node, event, pos, keys);
  }
}

// --- the popup ---

AtBandText::AtBandText(int band_bottom, QWidget* parent)
    : ctrls::StaticText(parent), band_bottom_(band_bottom) {}

// The inner block ends this painter before the base class paints, because a widget takes one
// active painter at a time. The corners are inclusive: a band bottom of 5 fills y 0 to 4.
void AtBandText::paintEvent(QPaintEvent* event) {
  {
    QPainter painter(this);
    painter.fillRect(QRect(QPoint(1, 0), QPoint(179, band_bottom_ - 1)), QColor(240, 245, 248));
  }
  ctrls::StaticText::paintEvent(event);
}

AtBuddySearchWnd::AtBuddySearchWnd() : title_(24, this), strip_(5, this) {
  title_.setText(QString::fromUtf8("想用@提到谁?(最多10次)"));
  QFont font = skin::StandardFont();
  font.setFamilies(
      {QString::fromUtf8("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC")});
  font.setPixelSize(12);
  title_.setFont(font);
  QPalette ink = title_.palette();
  ink.setColor(QPalette::WindowText, QColor(102, 102, 102));
  title_.setPalette(ink);
  title_.setAlignment(Qt::AlignCenter);
  title_.setGeometry(0, 1, kWidth, 20);
  strip_.setGeometry(0, 1, kWidth, 5);
  no_result_.setText(QString::fromUtf8("没有匹配结果"));
  no_result_.setAlignment(Qt::AlignCenter);
  tree_.WhenResetDone = [this] { ResetHighlight(); };
  tree_.WhenHoverLine = [this](int row) { OnHoverLine(row); };
  tree_.HideScrollBars();
  resize(kWidth, 100);
}

void AtBuddySearchWnd::LayoutParts() {
  if (placement_ > 1) {
    // Not placed yet: the tree and the no-result text 1 from the sides, 21 from the top and 2
    // from the bottom.
    const QRect inside = rect().adjusted(1, 21, -1, -2);
    tree_.setGeometry(inside);
    no_result_.setGeometry(inside);
    return;
  }
  const int placement = placement_;
  // No real placement equals -1, so Place can't take its early return.
  placement_ = -1;  // the size changed: lay out again
  Place(placement);
}

void AtBuddySearchWnd::Place(int placement) {
  if (placement == placement_ && size() == laid_out_) {
    return;
  }
  laid_out_ = size();
  placement_ = placement;
  const int h = height();
  const int w = width() - 2;
  // Above the caret the title sits at the bottom, next to the text. In a window 100 high it starts
  // at 79, the strip covers 1 to 5 and the tree starts at 6.
  if (placement == 0) {
    title_.setGeometry(0, h - 1 - 20, kWidth, 20);
    tree_.setGeometry(1, h - 4 - (h - 10), w, h - 10);
    no_result_.setGeometry(1, h - 12 - (h - 10), w, h - 10);
    strip_.setGeometry(0, h - (h - 6) - 5, kWidth, 5);
  } else if (placement >= 1 && placement <= 3) {
    title_.setGeometry(0, 1, kWidth, 20);
    tree_.setGeometry(1, 21, w, h - 17);
    no_result_.setGeometry(1, 21, w, h - 17);
    // This is just past the bottom edge, so the strip is not seen in these placements.
    strip_.setGeometry(0, h, kWidth, 5);
  }
  if (showing_no_result_) {
    // The 22-pixel window holds the text alone: the title would cover it.
    no_result_.setGeometry(rect());
  }
}

void AtBuddySearchWnd::ShowNoResult(bool on) {
  // Set before the window is resized, so that a layout caused by the new size already gives the
  // text the whole window.
  showing_no_result_ = on;
  if (on) {
    tree_.hide();
    strip_.hide();
    title_.hide();
    no_result_.show();
    setGeometry(QRect(pos(), QSize(kWidth, 22)));
    no_result_.setGeometry(rect());
  } else {
    // The height stays at 22 here; FitHeight sets it once there are rows and the window is
    // visible.
    no_result_.hide();
    title_.show();
    tree_.show();
    strip_.show();
  }
}

void AtBuddySearchWnd::ClearRows() {
  tree_.ClearRows();
  tree_.SetOrder(0);
  highlight_ = 0;
}

// Requires an index within the row list and does not check it. Rows kept through a refill still
// carry their old highlight, so all are cleared first.
void AtBuddySearchWnd::SetOnlyHighlight(int index) {
  for (AtBuddyItem* row : tree_.rows) {
    row->SetHighlight(0);
  }
  highlight_ = index;
  tree_.rows[size_t(index)]->SetHighlight(1);
}

void AtBuddySearchWnd::HighlightUp() {
  const int count = int(tree_.rows.size());
  if (count == 0 || highlight_ >= count - 1) {
    return;
  }
  // The next row is number highlight + 2 counted from 1: from index 3 it needs 5 rows, or 200
  // pixels. The list does not scroll, so a row beyond the height limit is refused.
  const int needed = (highlight_ + 2) * AtBuddyItem::kRowHeight;
  net::LogLine(net::LogSeverity::kVerbose) << needed;  // one a key, as the refills
  if (needed > max_height) {
    return;
  }
  SetOnlyHighlight(highlight_ + 1);
  tree_.viewport()->update();
  update();
}

void AtBuddySearchWnd::HighlightDown() {
  if (highlight_ == 0 || tree_.rows.empty()) {
    return;
  }
  // The row list may have shrunk since: index 7 with 3 rows left goes to 2, the last row.
  SetOnlyHighlight(std::min(highlight_, int(tree_.rows.size())) - 1);
  tree_.viewport()->update();
  update();
}

void AtBuddySearchWnd::ChooseHighlighted() {
  if (highlight_ < 0 || highlight_ >= int(tree_.rows.size()) || !tree_.WhenBuddyChosen) {
    return;
  }
  // A copy, so the callback may refill or clear the list without losing its argument.
  const jwtalk::Buddy copy = *tree_.rows[size_t(highlight_)]->GetBuddy();
  tree_.WhenBuddyChosen(copy);
}

// With no rows the highlight index keeps its old value, which is why ChooseHighlighted checks the
// range. Head images are attached to the first 10 rows only.
void AtBuddySearchWnd::ResetHighlight() {
  FitHeight();
  if (!tree_.rows.empty()) {
    SetOnlyHighlight(0);
  }
  for (size_t i = 0; i < tree_.rows.size() && i < 10; ++i) {
    tree_.rows[i]->AttachHeadImage();
  }
}

void AtBuddySearchWnd::FitHeight() {
  const int lines = tree_.GetLineCount();
  if (!isVisible() || lines <= 1) {
    return;
  }
  const int c = std::max(std::min(lines * AtBuddyItem::kRowHeight - 15, max_height), min_height);
  const QRect old = geometry();
  // The bottom edge stays in place and the top moves: top 100 and height 100 become top 54 and
  // height 146 for c = 145.
  setGeometry(old.left(), old.bottom() + 1 - (c + 1), old.width(), c + 1);
  if (WhenAfterFit) {
    WhenAfterFit();
  }
}

void AtBuddySearchWnd::OnHoverLine(int row) {
  const int count = int(tree_.rows.size());
  if (placement_ == 0) {
    // Above the caret rows count from the bottom: of 5, the lowest line arrives as 4 and becomes
    // 0.
    row = count - row - 1;
  }
  if (row == highlight_ || row < 0 || row >= count) {
    return;
  }
  SetOnlyHighlight(row);
}

void AtBuddySearchWnd::FillRecent(const std::vector<jwtalk::Buddy*>& recent) {
  ClearRows();
  tree_.Clear();
  tree_.HideScrollBars();
  const int mode = tree_.update_mode();
  tree_.SetUpdateMode(0);
  if (recent.empty()) {
    tree_.SetUpdateMode(mode);
    ShowNoResult(true);
    return;
  }
  ShowNoResult(false);
  int position = 0;
  for (jwtalk::Buddy* buddy : recent) {
    AtBuddyItem row(buddy, tree_.client(), 0);
    // Later mentions get higher numbers, so order 2 below shows the newest first. ClearRows has
    // set the stored order to 0, so the row list is not reversed and row 0 is the newest.
    row.sort_time = position++;
    tree_.AddItem(0, row);
  }
  if (tree_.GetLineCount() >= 2) {
    tree_.show();
  } else {
    ShowNoResult(true);
  }
  tree_.Sort(2);
  tree_.TakeRowsFromDisplay();
  tree_.SetUpdateMode(mode);
  ResetHighlight();
}

}  // namespace contacts
