/*
 * Fills an item tree with small test rows and checks how it stores, sorts, refills, measures,
 * searches and removes them, and what its menus and keys do. Most tests share a fixture with a 200
 * by 200 tree in update mode 0, which leaves sorting to the test. AddItem takes a prototype and
 * returns the row placed in the tree, or null; the tests work on through that pointer or its node
 * number. Results are read back from the order of the children, from callbacks and from counters
 * in the rows.
 */
#include "contacts/item_tree.h"

#include "contacts_test_env.h"
#include "support/qt_widget_app.h"
#include "ui/ui_clock.h"

#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace contacts {
namespace {

// The default comparison orders by name first and by the owner's address second, so rows with
// equal names stay distinct as long as their owners differ.
struct NameKey {
  std::string name;
  const void* owner = nullptr;
  friend auto operator<=>(const NameKey&, const NameKey&) = default;
};

// A row with a name, a sort value and time, and menu commands named by `menu`.
class NameItem : public Item<NameKey> {
 public:
  NameItem(std::string name, int value = 0, int time = 0, std::vector<std::string> menu = {},
           const void* owner = nullptr)
      : name_(std::move(name)), value_(value), time_(time), menu_(std::move(menu)), owner_(owner) {}

  NameKey GetKey() const override { return {name_, owner_}; }
  QImage GetImage() const override { return {}; }
  QSize GetImageSize() const override { return {20, 20}; }
  std::string GetText() const override { return name_; }
  void GetMenu(appdata::MenuCmdList& list) override {
    for (const std::string& text : menu_) {
      // The command captures a pointer to the static string and a copy of its text, not the row,
      // so it can still run after the row has been removed while its menu is open.
      std::string* ran = &ran_;
      list.Add(appdata::SimpleMenuCmd(
          text, [ran, text] { *ran = text; }, nullptr));
    }
  }
  void Activate() override { ++activated; }
  void Delete() override {}
  int GetSortValue() const override { return value_; }
  int GetSortTime() const override { return time_; }
  void SyncCtrls() override { ++syncs; }
  // Lets a test set a timer on a row from outside. A slot number belongs to its row, so two rows
  // can both use slot 0.
  void Later(int slot, int delay_ms, std::function<void()> callback) {
    SetItemTimer(slot, delay_ms, std::move(callback));
  }

  int activated = 0;
  int syncs = 0;
  // Shared by all rows and kept from one test to the next, so a test that reads it must clear it
  // first.
  static inline std::string ran_;

 private:
  std::string name_;
  int value_, time_;
  std::vector<std::string> menu_;
  const void* owner_;
};

// A row whose text and height the test changes behind its back; five pixels taller while it
// is open.
class LiveItem : public NameItem {
 public:
  // The row keeps the pointers, so the test's variables must stay alive as long as the row is
  // sorted or measured.
  LiveItem(std::string key, const std::string* text, const int* height)
      : NameItem(std::move(key)), text_(text), height_(height) {}
  std::string GetText() const override { return *text_; }
  QSize GetSize() const override {
    // A prototype is not in a tree yet, so tree() is tested before the row asks whether it is
    // open.
    const bool open = tree() != nullptr && tree()->IsOpen(node());
    return {10, *height_ + (open ? 5 : 0)};
  }

 private:
  const std::string* text_;
  const int* height_;
};

// The application exists before the fixture's widgets.
struct WidgetApp {
  WidgetApp() { testing_support::EnsureWidgetApp(); }
};

// Base classes are built before members, so inheriting WidgetApp guarantees the application for
// the tree member; an application held as a later member would come too late.
class ItemTreeTest : public ::testing::Test, private WidgetApp {
 protected:
  ItemTreeTest() {
    tree.resize(200, 200);
    tree.SetUpdateMode(0);
  }
  // Rows added this way have a null owner, which is why lookups in the tests pass NameKey{name,
  // nullptr}.
  NameItem* Add(int parent, const std::string& name, int value = 0, int time = 0) {
    return tree.AddItem(parent, NameItem(name, value, time));
  }
  std::vector<std::string> Children(int node) {
    std::vector<std::string> names;
    for (int child : tree.GetChildren(node)) {
      names.push_back(tree.GetItem(child)->GetText());
    }
    return names;
  }

  ItemTree tree;
};

// Keys are unique in the whole tree, not just under one parent: the repeat is refused at the root
// and also below the first row, with null as the result.
TEST_F(ItemTreeTest, AKeyIsStoredOnceAndTheSameNameUnderTwoOwnersGivesTwoNodes) {
  int a = 0, b = 0;
  NameItem* first = tree.AddItem(0, NameItem("x", 0, 0, {}, &a));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(tree.AddItem(0, NameItem("x", 0, 0, {}, &a)), nullptr);
  EXPECT_EQ(tree.AddItem(first->node(), NameItem("x", 0, 0, {}, &a)), nullptr);
  NameItem* second = tree.AddItem(0, NameItem("x", 0, 0, {}, &b));
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first->node(), second->node());
  EXPECT_EQ(tree.GetChildCount(0), 2);
  // A placed item is refused as a prototype.
  EXPECT_EQ(tree.AddItem(0, *first), nullptr);
}

TEST_F(ItemTreeTest, RemovingAParentReportsItFirstThenItsChildrenFromLastToFirst) {
  NameItem* group = Add(0, "group");
  // Node numbers are noted before the removal because the row pointers cannot be used after it.
  const int g = group->node();
  const int c1 = Add(g, "one")->node();
  const int c2 = Add(g, "two")->node();
  const int c3 = Add(g, "three")->node();
  std::vector<int> removed;
  tree.WhenItemRemoved = [&](int node) { removed.push_back(node); };
  EXPECT_TRUE(tree.RemoveItem(NameKey{"group", nullptr}));
  EXPECT_EQ(removed, (std::vector<int>{g, c3, c2, c1}));
  // Removing the group also has to drop its children's keys; a key left behind would lead a lookup
  // to a row that no longer exists.
  for (const char* name : {"group", "one", "two", "three"}) {
    EXPECT_EQ(tree.FindItem(NameKey{name, nullptr}), nullptr) << name;
  }
  EXPECT_EQ(tree.GetChildCount(0), 0);
  EXPECT_FALSE(tree.RemoveItem(NameKey{"group", nullptr}));
}

// Value or time decides first, then the sort text, then creation. In kTime, bob and 阿明 both have
// time 20, so the name puts bob first. Each reverse order is the exact mirror, which also turns
// round the two rows that tie in everything.
TEST_F(ItemTreeTest, TheFourOrdersSortGbkNamesAndBreakTiesByCreation) {
  // GBK order: 阿 (B0A2) < 李 (C0EE) < 张 (D5C5); "bob" sorts before all of them.
  Add(0, "张三", 1, 30);
  Add(0, "李四", 1, 10);
  Add(0, "bob", 1, 20);
  Add(0, "阿明", 0, 20);
  NameItem* tie1 = tree.AddItem(0, NameItem("same", 2, 5, {}, nullptr));
  int other = 0;
  NameItem* tie2 = tree.AddItem(0, NameItem("same", 2, 5, {}, &other));
  ASSERT_NE(tie1, nullptr);
  ASSERT_NE(tie2, nullptr);

  const struct {
    SortOrder order;
    std::vector<std::string> names;
    bool first_tie_first;
  } cases[] = {
      {SortOrder::kValue, {"阿明", "bob", "李四", "张三", "same", "same"}, true},
      {SortOrder::kValueReverse, {"same", "same", "张三", "李四", "bob", "阿明"}, false},
      {SortOrder::kTime, {"same", "same", "李四", "bob", "阿明", "张三"}, true},
      {SortOrder::kTimeReverse, {"张三", "阿明", "bob", "李四", "same", "same"}, false},
  };
  // Each sort starts from the order the previous one left, so the result must not depend on where
  // the rows were before.
  for (const auto& c : cases) {
    tree.SortChildren(0, c.order);
    EXPECT_EQ(Children(0), c.names) << int(c.order);
    const auto& kids = tree.GetChildren(0);
    const auto pos1 = std::find(kids.begin(), kids.end(), tie1->node());
    const auto pos2 = std::find(kids.begin(), kids.end(), tie2->node());
    EXPECT_EQ(pos1 < pos2, c.first_tie_first) << int(c.order);
  }
}

// Only letters change: the characters @, [, ` and { sit directly beside the ASCII letter ranges
// and stay as they are, which catches a range that is off by one.
TEST_F(ItemTreeTest, TheSortTextIsTheNameInLowerCaseAndGbk) {
  const struct {
    const char* name;
    // GBK bytes. Literals are split after a hex escape where the next letter, such as a or B,
    // would be read as another hex digit.
    const char* sort_text;
  } cases[] = {
      {"Bob", "bob"},
      {"MiXeD 12_Z@[`{", "mixed 12_z@[`{"},
      {"", ""},
      {"张A",
       "\xD5\xC5"
       "a"},
      {"\xC3\x80"
       "B",
       "\xA8\xA4"
       "b"},  // À lowers to à, which GBK has
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NameItem(c.name).GetSortText(), c.sort_text) << c.name;
  }
}

TEST_F(ItemTreeTest, ARenamedRowSortsByItsNewName) {
  std::string first = "b", second = "c";
  const int height = 20;
  tree.AddItem(0, LiveItem("1", &first, &height));
  tree.AddItem(0, LiveItem("2", &second, &height));
  tree.SortNow(0);
  ASSERT_EQ(Children(0), (std::vector<std::string>{"b", "c"}));
  // The tree is not told of the change, so SortNow has to ask the row for its text again; a sort
  // text kept from the first sort would leave the old order.
  first = "张";  // after "c" in the sort texts
  tree.SortNow(0);
  EXPECT_EQ(Children(0), (std::vector<std::string>{"c", "张"}));
}

// A refill runs from BeginRefill to EndRefill. Between them KeepItem claims a row that is still
// wanted and returns null for an unknown key, which the caller then adds. EndRefill removes the
// rows nobody claimed, here a. Kept rows are not reported as removed and keep their pointer and
// node number.
TEST_F(ItemTreeTest, ARefillKeepsTheRowsOfferedAgainAndForgetsCursorSelectionAndHover) {
  NameItem* a = Add(0, "a");
  NameItem* b = Add(0, "b");
  NameItem* c = Add(0, "c");
  tree.SortNow(0);
  tree.SelectOne(b->node(), true);
  tree.SetCursor(b->node());
  tree.SetHover(c->node());
  const int a_node = a->node();
  const int b_node = b->node();
  std::vector<int> removed;
  tree.WhenItemRemoved = [&](int node) { removed.push_back(node); };

  tree.BeginRefill();
  EXPECT_EQ(tree.KeepItem(NameKey{"c", nullptr}), c);
  EXPECT_EQ(tree.KeepItem(NameKey{"b", nullptr}), b);
  EXPECT_EQ(tree.KeepItem(NameKey{"x", nullptr}), nullptr);
  Add(0, "d");
  Add(0, "0");
  tree.EndRefill(0);
  tree.SortNow(0);

  EXPECT_EQ(Children(0), (std::vector<std::string>{"0", "b", "c", "d"}));
  EXPECT_EQ(removed, (std::vector<int>{a_node}));
  EXPECT_EQ(tree.FindItem(NameKey{"a", nullptr}), nullptr);
  EXPECT_EQ(b->node(), b_node);
  EXPECT_EQ(tree.GetItem(b_node), b);
  // The cursor and selection were on b and the hover on c. Both rows survived, so it is the refill
  // itself that resets these, not the loss of a row; -1 means none.
  EXPECT_EQ(tree.GetCursor(), -1);
  EXPECT_TRUE(tree.selection().empty());
  EXPECT_EQ(tree.hover(), -1);
}

// Name, value and time are equal, so only the creation rank can order these rows. A kept row takes
// a new rank from its first offer: 2, 0, then the new 3, while 1 was not offered and goes.
TEST_F(ItemTreeTest, AfterARefillEqualRowsSortInTheOrderTheyWereOffered) {
  int owners[4] = {};
  const auto add = [&](int i) { return tree.AddItem(0, NameItem("same", 1, 0, {}, &owners[i])); };
  const auto offer = [&](int i) { return tree.KeepItem(NameKey{"same", &owners[i]}); };
  const auto order = [&] {
    std::vector<int> out;
    for (int child : tree.GetChildren(0)) {
      const auto* item = dynamic_cast<const NameItem*>(tree.GetItem(child));
      // The owner points into the owners array, so the distance from its start gives back the
      // row's index.
      out.push_back(int(static_cast<const int*>(item->GetKey().owner) - owners));
    }
    return out;
  };
  add(0);
  add(1);
  add(2);
  tree.SortNow(0);
  ASSERT_EQ(order(), (std::vector<int>{0, 1, 2}));
  // As Clear and a fill of 2, 0, 3 would place them; the second offer of 2 changes nothing.
  tree.BeginRefill();
  offer(2);
  offer(0);
  offer(2);
  add(3);
  tree.EndRefill(0);
  tree.SortNow(0);
  EXPECT_EQ(order(), (std::vector<int>{2, 0, 3}));
}

// Heights are remembered, so changing the variable alone does not reach the tree. Refresh measures
// one row again and MarkDirty(0) the whole tree. An open group is 5 pixels taller, so opening has
// to measure the group again too: 20 becomes 25, plus 30 for its row.
TEST_F(ItemTreeTest, RowsAreMeasuredAgainAfterARefreshAMarkOrTheOpeningOfTheirParent) {
  const std::string text = "row";
  int group_height = 20;
  int row_height = 30;
  LiveItem* group = tree.AddItem(0, LiveItem("group", &text, &group_height));
  LiveItem* row = tree.AddItem(group->node(), LiveItem("row", &text, &row_height));
  EXPECT_EQ(tree.GetTotalHeight(), 20);
  tree.Open(group->node());
  EXPECT_EQ(tree.GetTotalHeight(), 25 + 30);  // the group open, and its row
  row_height = 40;
  row->Refresh();
  EXPECT_EQ(tree.GetTotalHeight(), 25 + 40);
  // All rows are measured again, those hidden under a closed group when they show again.
  tree.Close(group->node());
  row_height = 50;
  tree.MarkDirty(0);
  // The group is closed, so only its own 20 pixels count; the row's new height of 50 shows up once
  // the group opens.
  EXPECT_EQ(tree.GetTotalHeight(), 20);
  tree.Open(group->node());
  EXPECT_EQ(tree.GetTotalHeight(), 25 + 50);
}

// Both rows use slot 0, so a timer has to be identified by its row and its slot together; by slot
// alone, removing one row would stop the other's timer.
TEST_F(ItemTreeTest, AnItemsTimersGoWithItAndLeaveTheOtherItemsTimers) {
  ui::ManualClock clock;
  NameItem* gone = Add(0, "gone");
  NameItem* kept = Add(0, "kept");
  std::vector<std::string> ran;
  gone->Later(0, 50, [&] { ran.push_back("gone 0"); });
  gone->Later(7, 50, [&] { ran.push_back("gone 7"); });
  kept->Later(0, 50, [&] { ran.push_back("kept 0"); });
  kept->Later(3, 50, [&] { ran.push_back("kept 3"); });
  ASSERT_TRUE(tree.RemoveItem(gone->node()));
  clock.Advance(60);
  QCoreApplication::processEvents();
  // The timers are due at the same moment, and the test makes no demand on which one runs first.
  std::sort(ran.begin(), ran.end());
  EXPECT_EQ(ran, (std::vector<std::string>{"kept 0", "kept 3"}));
}

// The cases sit on both sides of range borders: 48117 is the last code for h and 48118 the first
// for j, as no pinyin syllable starts with i. Codes below the first range or above the last give
// 0.
TEST(PinyinInitial, TheTableEdges) {
  const std::pair<int, char> cases[] = {{45216, 0},   {45217, 'a'}, {45252, 'b'}, {48117, 'h'},
                                        {48118, 'j'}, {52696, 't'}, {52697, 'w'}, {55295, 'z'},
                                        {55296, 0},   {0, 0}};
  for (const auto& [code, letter] : cases) {
    EXPECT_EQ(PinyinInitial(code), letter) << code;
  }
}

// The search starts after the cursor: from zoe, z goes to 张三, and the next z passes the end and
// comes back to zoe. A Chinese name matches by the pinyin initial of its first character, a Latin
// one by its first letter.
TEST_F(ItemTreeTest, LetterSearchWrapsAndFindsChineseInitialsAndLatinNames) {
  tree.SetUpdateMode(1);
  Add(0, "zoe");
  Add(0, "张三");  // 张: zhang
  Add(0, "amy");
  Add(0, "李四");
  // Sorted: amy, zoe, 李四, 张三.
  ASSERT_EQ(Children(0), (std::vector<std::string>{"amy", "zoe", "李四", "张三"}));
  const auto cursor_name = [&] { return tree.GetItem(tree.GetCursor())->GetText(); };
  QTest::keyClicks(&tree, "z");
  EXPECT_EQ(cursor_name(), "zoe");
  QTest::keyClicks(&tree, "z");
  EXPECT_EQ(cursor_name(), "张三");
  QTest::keyClicks(&tree, "z");  // wraps past the end
  EXPECT_EQ(cursor_name(), "zoe");
  QTest::keyClicks(&tree, "l");
  EXPECT_EQ(cursor_name(), "李四");
  QTest::keyClicks(&tree, "q");  // nobody: the cursor stays
  EXPECT_EQ(cursor_name(), "李四");
  QTest::keyClicks(&tree, "Z");  // sort texts are lower case
  EXPECT_EQ(cursor_name(), "李四");
}

// The menu of a selection is the intersection of the rows' menus: Open, Copy, Rename and Copy,
// Delete share just Copy. With nothing selected, the row at the cursor gives its full menu.
TEST_F(ItemTreeTest, SeveralSelectedRowsOfferOnlyTheirSharedCommands) {
  NameItem* a = tree.AddItem(0, NameItem("a", 0, 0, {"Open", "Copy", "Rename"}));
  NameItem* b = tree.AddItem(0, NameItem("b", 0, 0, {"Copy", "Delete"}));
  tree.SelectOne(a->node(), true);
  tree.SelectOne(b->node(), true);
  appdata::MenuCmdList list;
  tree.GetSelectionMenu(list);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"Copy"}));
  tree.ClearSelection();
  tree.SetCursor(a->node());
  appdata::MenuCmdList one;
  tree.GetSelectionMenu(one);
  EXPECT_EQ(Entries(one), (std::vector<std::string>{"Open", "Copy", "Rename"}));
}

// A log-out or a closed window can delete the tree under its open menu: the menu goes with it,
// freed once, and the tree's frame is left alone.
TEST(ItemTreeGone, ATreeDeletedWhileItsMenuIsOpenTakesTheMenuWithIt) {
  const WidgetApp app;
  // The tree is on the heap because the callback below deletes it while the mouse press is still
  // being handled.
  auto* tree = new ItemTree;
  tree->resize(200, 200);
  tree->SetUpdateMode(0);
  NameItem* a = tree->AddItem(0, NameItem("a", 0, 0, {"Open"}));
  tree->show();
  Pump(20);
  const QPoint at = tree->GetLineRect(tree->GetNodeLine(a->node())).center();
  // A QPointer becomes null when its object is destroyed, so it can tell afterwards whether the
  // menu went with the tree.
  QPointer<QMenu> menu;
  QTimer::singleShot(50, [&] {
    menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    delete tree;
  });
  // The press opens the menu and does not return until the menu is done; the timer fires
  // meanwhile. Afterwards tree and a point to deleted objects, so only the QPointer may be read.
  QTest::mousePress(tree->viewport(), Qt::RightButton, {}, at);
  EXPECT_TRUE(menu.isNull());
}

TEST_F(ItemTreeTest, RemovingTheClickedRowMakesItsOpenMenuRunNothing) {
  NameItem* a = tree.AddItem(0, NameItem("a", 0, 0, {"Open"}));
  tree.show();
  Pump(20);
  const QPoint at = tree.GetLineRect(tree.GetNodeLine(a->node())).center();
  NameItem::ran_.clear();
  // Shows that the callback ran to its end. Without it, an empty ran_ could also mean that the
  // menu never opened.
  bool picked = false;
  // While the menu runs: the row goes, then the user picks the entry.
  QTimer::singleShot(50, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(tree.IsMenuOpen());
    // Removing the row ends the menu for the tree, yet the menu widget is still there and its
    // entry can be triggered, which must then run nothing.
    tree.RemoveItem(NameKey{"a", nullptr});
    EXPECT_FALSE(tree.IsMenuOpen());
    menu->actions().front()->trigger();
    picked = true;
    // Closing the menu lets the blocked mouse press return.
    menu->close();
  });
  QTest::mousePress(tree.viewport(), Qt::RightButton, {}, at);
  EXPECT_TRUE(picked);
  EXPECT_EQ(NameItem::ran_, "");
}

TEST_F(ItemTreeTest, AParentQueuedTwiceIsSortedOnce) {
  tree.SetUpdateMode(2);
  Add(0, "c");
  Add(0, "b");
  int sorted = 0;
  tree.WhenCursor = [&] { ++sorted; };
  // In mode 2 adding rows queues their parent by itself, so the call below is a second request for
  // the same parent. The order stays as added until the delay has passed.
  EXPECT_TRUE(tree.IsSortQueued(0));
  tree.QueueSort(0, 100);
  EXPECT_EQ(Children(0), (std::vector<std::string>{"c", "b"}));
  Pump(150);
  EXPECT_FALSE(tree.IsSortQueued(0));
  EXPECT_EQ(Children(0), (std::vector<std::string>{"b", "c"}));
  // Mode 1 sorts what is queued at once.
  tree.SetUpdateMode(0);
  Add(0, "a");
  // With a delay of 10 seconds the timer cannot be what sorts the rows; the change of mode is.
  tree.QueueSort(0, 10000);
  tree.SetUpdateMode(1);
  EXPECT_EQ(Children(0), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(ItemTreeTest, OnlyRowsInViewHaveTheirControlsSynced) {
  std::vector<NameItem*> rows;
  for (int i = 0; i < 40; ++i) {
    // Numbers from 100 to 139 all have three digits, so text order equals the order of creation
    // and rows[i] is on line i of the rows.
    rows.push_back(Add(0, "row" + std::to_string(100 + i)));
  }
  tree.SortNow(0);
  tree.show();
  tree.SyncItemCtrls();
  const auto visible_rows = [&] {
    int count = 0;
    for (const NameItem* row : rows) count += row->visible() ? 1 : 0;
    return count;
  };
  EXPECT_EQ(visible_rows(), 10);  // 200 pixels of 20-pixel lines
  EXPECT_TRUE(rows[0]->visible());
  // 400 pixels are 20 lines of 20, so rows 20 to 29 fill the view.
  tree.ScrollTo(400);
  Pump(10);
  EXPECT_FALSE(rows[0]->visible());
  EXPECT_TRUE(rows[20]->visible());
  EXPECT_EQ(visible_rows(), 10);
  EXPECT_GE(rows[0]->syncs, 2);  // in view, then out of view
}

TEST_F(ItemTreeTest, EnterActivatesTheSelectedRowsAndUpOnTheFirstLineLeavesTheKey) {
  NameItem* a = Add(0, "a");
  NameItem* b = Add(0, "b");
  tree.SelectOne(a->node(), true);
  tree.SelectOne(b->node(), true);
  QTest::keyClick(&tree, Qt::Key_Return);
  EXPECT_EQ(a->activated, 1);
  EXPECT_EQ(b->activated, 1);
  tree.ClearSelection();
  tree.SetCursor(tree.GetLineNode(1));
  // The event is built by hand because keyClick does not tell whether the key was accepted.
  QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
  QApplication::sendEvent(&tree, &up);
  EXPECT_FALSE(up.isAccepted());
  EXPECT_EQ(tree.GetCursor(), 0);
}

}  // namespace
}  // namespace contacts
