// The list view: lazy positions, the shown range, the anchor, keys and wheel, removal, grid
// mode; timed layouts on the manual clock.
#include "ctrls/list_view.h"

#include "support/qt_widget_app.h"
#include "support/screenshot.h"
#include "ui/ui_clock.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// An item of a given height that reports when it changes.
class Box : public QWidget, public ui::SizeChangeSource {
 public:
  // Strong focus lets a box take the keyboard focus, which the tests of keys and of the focused
  // item depend on.
  explicit Box(int height) : height_(height) { setFocusPolicy(Qt::StrongFocus); }
  [[nodiscard]] QSize sizeHint() const override { return {50, height_}; }
  // The new hint alone would go unnoticed. The notification tells the list, which waits for a
  // quiet time before it lays the items out again.
  void SetHeight(int h) {
    height_ = h;
    NotifySizeChange();
  }

 private:
  int height_;
};

class List : public testing::Test {
 protected:
  void SetUp() override { testing_support::EnsureWidgetApp(); }

  // `count` items of `height` in a 300 x 200 list.
  std::vector<Box*> Fill(ctrls::ListView& list, int count, int height, int spacing = 0) {
    // The size and spacing are set before the first insert, so the items are placed for the final
    // view from the start.
    list.resize(300, 200);
    list.SetSpacing(0, spacing);
    std::vector<Box*> boxes;
    for (int i = 0; i < count; ++i) {
      // The list owns the boxes. The returned pointers are only for looking at them and end with
      // the list, or earlier if a test deletes a box.
      boxes.push_back(new Box(height));
      EXPECT_TRUE(list.InsertItem(boxes.back()));
    }
    return boxes;
  }

  static void Wheel(QWidget& target, int delta) {
    // Only the angle delta is filled, 120 for one notch; a negative value scrolls towards the end
    // of the list.
    QWheelEvent wheel(QPointF(10, 10), target.mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&target, &wheel);
  }

  static int VisibleCount(const ctrls::ListView& list) {
    int n = 0;
    // isVisibleTo asks whether an item would show if the list did, so the count also works for
    // lists that are never shown.
    for (int i = 0; i < list.GetCount(); ++i) n += list.GetItem(i)->isVisibleTo(&list) ? 1 : 0;
    return n;
  }

  ui::ManualClock clock;
};

TEST_F(List, InsertAppendsOutsideTheRangeAndRefusesAnItemTwice) {
  ctrls::ListView list;
  std::vector<Box*> boxes = Fill(list, 3, 20);
  Box* front = new Box(20);
  Box* back = new Box(20);
  EXPECT_TRUE(list.InsertItem(front, 0));
  EXPECT_TRUE(list.InsertItem(back, 99));
  // The refused insert must not move the item either: `front` is still at 0 in the check below.
  EXPECT_FALSE(list.InsertItem(front, 2));
  EXPECT_EQ(list.GetCount(), 5);
  EXPECT_EQ(list.Find(front), 0);
  EXPECT_EQ(list.Find(boxes[0]), 1);
  EXPECT_EQ(list.Find(back), 4);
  EXPECT_EQ(list.GetTop(4), 80);
  EXPECT_EQ(back->geometry(), QRect(0, 80, 300, 20));
}

TEST_F(List, GridSplitsTheFreeWidthIntoEqualGaps) {
  ctrls::ListView list;
  list.item_size = QSize(100, 50);
  list.resize(350, 200);
  list.SetSpacing(10, 4);
  for (int i = 0; i < 6; ++i) list.InsertItem(new Box(10));
  EXPECT_EQ(list.columns(), 3);
  // Three cells leave 50 of 350 pixels for four gaps of 12.5. Each left edge is rounded down from
  // the exact sum, 12.5, 125 and 237.5, so the rounding does not add up; whole gaps of 12 would
  // put the second cell at 124.
  EXPECT_EQ(list.GetLeft(0), 12);
  EXPECT_EQ(list.GetLeft(1), 125);
  EXPECT_EQ(list.GetLeft(2), 237);
  EXPECT_EQ(list.GetLeft(3), 12);
  // A row takes 54 pixels, the cell and the spacing of 4, and half of the spacing lies above the
  // cell.
  EXPECT_EQ(list.GetTop(3), 54 + 2);
  EXPECT_EQ(list.GetItem(4)->geometry(), QRect(125, 56, 100, 50));

  // The scroll bar appearing on a later insert narrows the view for the earlier cells too.
  for (int i = 0; i < 6; ++i) list.InsertItem(new Box(10));
  // Twelve cells make four rows of 54, or 216 pixels, which no longer fit in 200.
  ASSERT_TRUE(list.scroll_bar().isVisibleTo(&list));
  const int view_width = 350 - list.scroll_bar().sizeHint().width();
  for (int i = 0; i < list.GetCount(); ++i) {
    // Each cell must share the left edge of its column in the first row. Cells still placed for
    // the wider view would differ here or reach under the bar.
    EXPECT_EQ(list.GetLeft(i), list.GetLeft(i % 3)) << i;
    EXPECT_LE(list.GetLeft(i) + 100, view_width) << i;
  }
}

TEST_F(List, ANotchScrollsByTheRowStepAndOnlyItemsInViewAreShown) {
  ctrls::ListView list;
  Fill(list, 1000, 30, 10);
  EXPECT_TRUE(list.scroll_bar().isVisibleTo(&list));
  EXPECT_EQ(VisibleCount(list), 5);  // 40 px a row in 200 px
  Wheel(list, -120);
  EXPECT_EQ(list.ScrollPos(), 40);
  Wheel(list, -1200);
  // Ten notches in one event count in full: 40 + 10 * 40.
  EXPECT_EQ(list.ScrollPos(), 440);
  const QRect view(0, 0, 300, 200);
  int shown = 0;
  for (int i = 0; i < list.GetCount(); ++i) {
    QWidget* item = list.GetItem(i);
    if (!item->isVisibleTo(&list)) continue;
    ++shown;
    // The row just above the view may stay shown for the keys; nothing else outside.
    EXPECT_TRUE(view.intersects(item->geometry()) || item->geometry().bottom() == -1 + 0 ||
                list.GetTop(i) + 40 <= list.ScrollPos() + 5)
        << i;
  }
  // Five rows fill the view exactly at this position; the other two leave room for rows kept shown
  // beside it.
  EXPECT_LE(shown, 7);
  // An item's own wheel scrolls the list too.
  Wheel(*list.GetItem(12), 120);
  EXPECT_EQ(list.ScrollPos(), 400);
}

// A list that grows to hold its items whole scrolls no more, and shows no bar.
TEST_F(List, GrowingToItsItemsHeightEndsTheScrolling) {
  ctrls::ListView list;
  list.resize(300, 10);
  list.show();
  list.SetSpacing(0, 0);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(list.InsertItem(new Box(50)));
  }
  list.UpdateLayout(false);
  // The items take 150 pixels and the view 10, so 140 are left to scroll.
  ASSERT_EQ(list.scroll_bar().maximum(), 140);
  const int bar = list.scroll_bar().sizeHint().width();
  EXPECT_EQ(list.GetItem(0)->width(), 300 - bar);
  // No layout call follows: the resize itself must update the range, hide the bar and widen the
  // items.
  list.resize(300, 150);
  EXPECT_EQ(list.scroll_bar().maximum(), 0);
  EXPECT_FALSE(list.scroll_bar().isVisibleTo(&list));
  EXPECT_EQ(list.GetItem(0)->width(), 300) << "the room of the bar is taken back";
  list.resize(300, 100);
  EXPECT_EQ(list.scroll_bar().maximum(), 50);
  EXPECT_EQ(list.GetItem(0)->width(), 300 - bar);
}

// A list whose owner shows its bar: the range follows the items, the bar only the owner, and
// the items make room for it or take it back.
TEST_F(List, AnOwnerShownBarComesAndGoesOnlyWhenTheOwnerSays) {
  ctrls::ListView list;
  list.auto_hide_bar = false;
  list.resize(300, 100);
  list.show();
  list.SetSpacing(0, 0);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(list.InsertItem(new Box(50)));
  }
  list.UpdateLayout(false);
  // The range is kept up to date even while the bar is hidden, 150 - 100 = 50, so the list can
  // still scroll.
  EXPECT_EQ(list.scroll_bar().maximum(), 50);
  EXPECT_FALSE(list.scroll_bar().isVisibleTo(&list));
  EXPECT_EQ(list.GetItem(0)->width(), 300);
  list.ShowScrollBar(true);
  EXPECT_EQ(list.GetItem(0)->width(), 300 - list.scroll_bar().sizeHint().width());
  list.resize(300, 400);
  EXPECT_EQ(list.scroll_bar().maximum(), 0);
  // With nothing left to scroll, a list that hides its bar by itself would do so here. This one
  // leaves it to the owner.
  EXPECT_TRUE(list.scroll_bar().isVisibleTo(&list));
  list.ShowScrollBar(false);
  EXPECT_EQ(list.GetItem(0)->width(), 300);
}

TEST_F(List, AnItemGrowingAboveTheAnchorLeavesTheAnchorInPlace) {
  ctrls::ListView list;
  std::vector<Box*> boxes = Fill(list, 50, 40);
  list.scroll_bar().setValue(400);  // as the user scrolls
  QWidget* anchor = list.anchor();
  ASSERT_NE(anchor, nullptr);
  const int y = anchor->y();
  boxes[3]->SetHeight(90);
  // The layout waits for 50 ms without a change, so nothing may move at 49.
  clock.Advance(49);
  EXPECT_EQ(list.ScrollPos(), 400);
  clock.Advance(1);
  // The 50 pixels that item 3 gained are added to the scroll position, which keeps the anchor
  // where the user sees it.
  EXPECT_EQ(list.ScrollPos(), 450);
  EXPECT_EQ(anchor->y(), y);
  EXPECT_EQ(list.anchor(), anchor);
  EXPECT_EQ(list.GetTop(4), 4 * 40 + 50);

  // A burst of changes is served at the latest 500 ms after the first.
  for (int t = 0; t < 12; ++t) {
    // Changes 40 ms apart never leave the 50 ms of quiet, so after 480 ms item 2 is still at 80.
    // By 500 ms the last height, 41 + 11 = 52, is in place and item 2 is at 92.
    boxes[1]->SetHeight(41 + t);
    clock.Advance(40);
  }
  EXPECT_EQ(list.GetTop(2), 80);
  clock.Advance(20);
  EXPECT_EQ(list.GetTop(2), 40 + 41 + 11);
  EXPECT_EQ(anchor->y(), y);
}

TEST_F(List, ItemsScrollInsideTheFramesAndAreNeverDrawnUnderThem) {
  ctrls::ListView list;
  // Qt clips a child to its parent's rectangle, not to the contents margins, so items reaching
  // into this strip need a mask of their own.
  list.setContentsMargins(0, 15, 0, 0);  // a strip across the top, as a frame takes it
  std::vector<Box*> boxes = Fill(list, 50, 40);
  EXPECT_EQ(boxes[0]->y(), 15);
  EXPECT_TRUE(boxes[0]->mask().isEmpty());
  EXPECT_EQ(list.scroll_bar().geometry().top(), 15);
  list.scroll_bar().setValue(50);  // item 1 half under the strip, item 0 wholly
  const QRect strip(0, 0, 300, 15);
  for (int i : {0, 1}) {
    Box& box = *boxes[static_cast<size_t>(i)];
    if (!box.isVisibleTo(&list)) continue;
    ASSERT_FALSE(box.mask().isEmpty()) << i;
    EXPECT_FALSE(box.mask().translated(box.pos()).intersects(strip)) << i;
  }
  // Item 1 lies at 40 - 50 + 15 = 5 and the strip ends at 15, so its first 10 rows are cut and 30
  // remain. The mask is in the item's own coordinates.
  EXPECT_EQ(boxes[1]->mask().boundingRect(), QRect(0, 10, boxes[1]->width(), 30));
  EXPECT_TRUE(boxes[3]->mask().isEmpty());  // wholly inside: drawn whole
  // Without the frames the items are drawn whole again.
  list.setContentsMargins(0, 0, 0, 0);
  list.scroll_bar().setValue(40);
  // An empty region means that no mask is set, so the item is drawn whole, not hidden.
  EXPECT_TRUE(boxes[1]->mask().isEmpty());
}

TEST_F(List, ANestedListReportsItsItemsGrowthUpward) {
  ctrls::ListView outer;
  outer.resize(300, 200);
  int reports = 0;
  // The counter is connected before the inserts, so the single report expected below also shows
  // that inserting raises none. The clock is not advanced: the report goes up at once, ahead of
  // the delayed layout.
  outer.WhenSizeChange = [&] { ++reports; };
  auto* inner = new ctrls::ListView;
  inner->setMinimumHeight(100);
  outer.InsertItem(inner);
  inner->resize(300, 100);
  auto* box = new Box(20);
  inner->InsertItem(box);
  box->SetHeight(60);
  EXPECT_EQ(reports, 1);
}

TEST_F(List, RemovingTheAnchorOrTheFocusedItemLeavesNothingDangling) {
  QWidget window;
  // Declared after its parent, the list is destroyed first and leaves the window's children, so
  // the window does not delete it a second time.
  ctrls::ListView list(&window);
  std::vector<Box*> boxes = Fill(list, 20, 40);
  window.show();
  // Keyboard focus goes only to widgets of the active window, so without this the wait for the
  // focused item could run out.
  QApplication::setActiveWindow(&window);
  boxes[1]->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return list.focused_item() == boxes[1]; }, 2000));
  EXPECT_EQ(list.anchor(), boxes[1]);
  // The box is deleted directly, with no call to the list. The list must notice by itself, drop
  // its focus and anchor pointers and close the gap at once.
  delete boxes[1];
  EXPECT_EQ(list.focused_item(), nullptr);
  EXPECT_EQ(list.anchor(), boxes[2]);
  EXPECT_EQ(list.GetCount(), 19);
  EXPECT_EQ(list.GetTop(1), 40);

  // The owner's notice deletes the new anchor from inside the list's own call.
  int notices = 0;
  list.WhenViewChange = [&] {
    // Deleting the anchor changes the view again and can bring this notice back; the count stops a
    // second deletion.
    if (++notices == 1) delete list.anchor();
  };
  delete boxes[2];
  // Two of the 19 items are gone: box 2, deleted here, and box 3, which had become the anchor and
  // was deleted by the notice.
  EXPECT_EQ(list.GetCount(), 17);
  EXPECT_EQ(list.Find(boxes[3]), -1);
  EXPECT_NE(list.anchor(), nullptr);
  EXPECT_EQ(list.Find(list.anchor()), 1);
  // The callback refers to `notices`, which is destroyed before the list, so it must not stay
  // connected until then.
  list.WhenViewChange = nullptr;
  clock.Advance(1000);

  // A reparented item no longer counts.
  boxes[10]->setParent(&window);
  EXPECT_EQ(list.Find(boxes[10]), -1);
  // The box now belongs to the window, and its size change must no longer reach the list.
  boxes[10]->SetHeight(5);
  clock.Advance(1000);
  EXPECT_EQ(list.GetCount(), 16);
}

TEST_F(List, KeysMoveTheFocusAndAreConsumedAtTheEnds) {
  QWidget window;
  ctrls::ListView list(&window);
  std::vector<Box*> boxes = Fill(list, 30, 40);
  window.show();
  QApplication::setActiveWindow(&window);
  list.setFocus();
  QTest::keyClick(&list, Qt::Key_End);
  ASSERT_TRUE(QTest::qWaitFor([&] { return boxes[29]->hasFocus(); }, 2000));
  EXPECT_EQ(list.ScrollPos(), 30 * 40 - 200);
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  // Key events start out accepted. Clearing the flag first means that the check below sees the
  // list's own answer: it takes the key even on the last item, so the key does not travel on to a
  // parent.
  down.ignore();
  QCoreApplication::sendEvent(&list, &down);
  EXPECT_TRUE(down.isAccepted());
  EXPECT_TRUE(boxes[29]->hasFocus());
  QTest::keyClick(&list, Qt::Key_Home);
  ASSERT_TRUE(QTest::qWaitFor([&] { return boxes[0]->hasFocus(); }, 2000));
  EXPECT_EQ(list.ScrollPos(), 0);
  QTest::keyClick(&list, Qt::Key_Down);
  EXPECT_TRUE(QTest::qWaitFor([&] { return boxes[1]->hasFocus(); }, 2000));
  QTest::keyClick(&list, Qt::Key_PageDown);
  // A page is the height of the view, 200 pixels from position 0.
  EXPECT_EQ(list.ScrollPos(), 200);
  QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QCoreApplication::sendEvent(&list, &other);
  EXPECT_FALSE(other.isAccepted());
}

TEST_F(List, ClearResetsTheScrollBarAndNotifiesOnce) {
  ctrls::ListView list;
  Fill(list, 40, 40);
  list.scroll_bar().setValue(300);
  int notices = 0;
  list.WhenViewChange = [&] { ++notices; };
  list.Clear(true);
  // One notice stands for the whole clearing, not one for each of the 40 items.
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.scroll_bar().maximum(), 0);
  EXPECT_FALSE(list.scroll_bar().isVisibleTo(&list));
  EXPECT_EQ(list.anchor(), nullptr);
}

TEST_F(List, DeferredInsertsAreLaidOutOnceAfterTheQuietTime) {
  ctrls::ListView list;
  list.resize(300, 200);
  list.deferred_layout = true;
  for (int i = 0; i < 200; ++i) list.InsertItem(new Box(10));
  // The clock has not moved during the inserts, so no layout has run and no item is shown yet.
  EXPECT_EQ(VisibleCount(list), 0);
  clock.Advance(50);
  // One layout places all 200 items: 20 rows of 10 pixels fill the view, and the last one starts
  // at 199 * 10.
  EXPECT_EQ(VisibleCount(list), 20);
  EXPECT_EQ(list.GetTop(199), 1990);
}

TEST(ListScreens, ListOfWrappedTextAndAGrid) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  testing_support::EnsureWidgetApp();
  QWidget window;
  auto* list = new ctrls::ListView(&window);
  list->setGeometry(10, 10, 300, 380);
  list->SetSpacing(12, 8);
  const QStringList texts = {
      QStringLiteral("Alice shared a photo album: Summer by the lake"),
      QStringLiteral(
          "李雷 更新了状态：今天天气不错，出去走走吧！这是一条比较长的状态，会换行显示。"),
      QStringLiteral("Bob commented on your status"),
      QStringLiteral("A longer feed entry whose text runs over several lines so that the item "
                     "is taller than its neighbours and the list shows mixed heights."),
      QStringLiteral("韩梅梅 上传了 3 张照片")};
  for (int i = 0; i < 30; ++i) {
    auto* label = new QLabel(texts[i % texts.size()]);
    // Wrapped text gets taller as it gets narrower, so the list has to take these heights for the
    // width it gives the labels.
    label->setWordWrap(true);
    label->setMargin(6);
    label->setAutoFillBackground(true);
    label->setStyleSheet(QStringLiteral("background: #ffffff; border: 1px solid #c8d2dc;"));
    list->InsertItem(label);
  }
  auto* grid = new ctrls::ListView(&window);
  grid->setGeometry(320, 10, 350, 380);
  grid->item_size = QSize(100, 60);
  grid->SetSpacing(10, 10);
  // Three columns make seven rows of 70 pixels, 490 in all against a height of 380, so the picture
  // also shows the grid with its scroll bar.
  for (int i = 0; i < 20; ++i) {
    auto* cell = new QLabel(QStringLiteral("头像 %1").arg(i + 1));
    cell->setAlignment(Qt::AlignCenter);
    cell->setStyleSheet(QStringLiteral("background: #dfe8f2; border: 1px solid #8aa4c0;"));
    grid->InsertItem(cell);
  }
  // The size leaves 10 pixels around both lists: 320 + 350 + 10 across and 10 + 380 + 10 down.
  window.resize(680, 400);
  ASSERT_TRUE(testing_support::SaveWindowPng(window, "list_and_grid"));
}

}  // namespace
