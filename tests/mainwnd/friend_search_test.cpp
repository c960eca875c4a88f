// The friend search of the main panel over a real contact model: what a text finds, the
// popup's place and height, the keys of the box and choosing a result.

#include "contacts/buddy_item.h"
#include "contacts_test_env.h"
#include "fake_main_wnd_client.h"
#include "mainwnd/main_panel.h"
#include "storage/buddy.h"
#include "ui/ui_clock.h"

#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jwtalk {
namespace {

using mainwnd_test::FakeMainWndClient;

// A main panel on the friends tab of a shown, active window, over five contacts including the
// user. Time is a manual clock, so a delayed fill or search runs only when a test advances it.
class FriendSearchTest : public ::testing::Test {
 protected:
  FriendSearchTest() {
    client.contacts = &contacts;
    (void)client.config.SetUser("1000");
    Buddy* self = contacts.model->GetSelf();
    self->name = "Zhang Self";
    // The user's own record goes into a group like a friend's, so the search has something to
    // leave out.
    contacts.model->AddBuddy(*self, {"Friends"});
    for (auto [id, name] : std::vector<std::pair<int, std::string>>{
             {7, "Anna Smith"}, {8, "张三"}, {9, "李四"}, {10, "Zhao Lei"}}) {
      contacts.SetPresence(contacts.Add(id, name, {"Friends"}), 1);
    }
    // 张三 now stands in two groups, yet a search must list him once.
    contacts.model->AddBuddy(*contacts.model->FindBuddy(net::Jid("-8@chat.zarn.im")), {"同学"});
    window.resize(363, 650);
    panel = std::make_unique<MainPanel>(client, &window);
    panel->resize(window.size());
    panel->main_tabs().SetActiveTab(kFriendsTab);
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    clock.Advance(550);  // the trees' first fill
  }
  // The window is the panel's parent and would delete it as a child, so the panel has to go first,
  // while the client and the contacts it uses still exist.
  ~FriendSearchTest() override { panel.reset(); }

  // Types at the box's cursor, adding to what is there, then lets the 100 ms search delay run out.
  // Without that step the popup would still show the state before the last key.
  void Type(const QString& text) {
    panel->search_edit().setFocus();
    if (text.contains(u'\t')) {
      panel->search_edit().insert(text);  // a typed tab would move the focus
    } else {
      QTest::keyClicks(&panel->search_edit(), text);
    }
    clock.Advance(100);
  }
  std::vector<std::string> Results() {
    std::vector<std::string> names;
    auto& tree = panel->search_window().tree();
    for (int line = 1; line < tree.GetLineCount(); ++line) {
      const auto* row = dynamic_cast<const contacts::BuddyItem*>(tree.GetItem(tree.GetLineNode(line)));
      if (row != nullptr) names.push_back(row->GetBuddy()->GetDisplayName());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  bool PopupOpen() { return panel->search_window().isVisible(); }

  // Declared first, so the clock is in place before the panel is built and is destroyed after it.
  ui::ManualClock clock{0};
  FakeMainWndClient client;
  contacts::TestClient contacts;
  QWidget window;
  std::unique_ptr<MainPanel> panel;
};

TEST_F(FriendSearchTest, TextsFindTheirFriendsAndNeverOneself) {
  struct Case {
    const char* text;
    bool popup;
    std::vector<std::string> found;
  };
  // "zs" finds 张三 by the first letters of his reading, zhang san; "zh" finds him by its beginning.
  // Blanks alone open nothing.
  const Case cases[] = {
      {"   ", false, {}},
      {"zs", true, {"张三"}},
      {"zh", true, {"Zhao Lei", "张三"}},  // not "Zhang Self", the own record
      {"\t", true, {}},                     // a tab is text: a search without matches
      {"xyz", true, {}},
  };
  for (const Case& c : cases) {
    // Without clearing, the texts would add up: "zh" typed after "zs" would search for "zszh".
    panel->ClearFriendSearch();
    Type(QString::fromUtf8(c.text));
    EXPECT_EQ(PopupOpen(), c.popup) << c.text;
    EXPECT_EQ(panel->clear_button().isVisible(), c.popup) << c.text;
    if (!c.popup) continue;
    EXPECT_EQ(Results(), c.found) << c.text;
    EXPECT_EQ(panel->search_window().no_result().isVisible(), c.found.empty()) << c.text;
  }
}

TEST_F(FriendSearchTest, ThePopupLiesUnderTheBoxAndFitsItsRows) {
  const QRect box(panel->search_edit().mapToGlobal(QPoint(0, 0)), panel->search_edit().size());
  Type("xyz");
  const QRect none = panel->search_window().geometry();
  // The popup is 2 pixels narrower than the box on each side. QRect::bottom() is the last row
  // inside the box, so +5 leaves four free rows between them. Without a match the height is 40.
  EXPECT_EQ(none, QRect(box.left() + 2, box.bottom() + 5, box.width() - 4, 40));
  panel->ClearFriendSearch();
  Type("zs");
  auto& tree = panel->search_window().tree();
  ASSERT_EQ(tree.GetLineCount(), 2);
  const int row = tree.GetItem(tree.GetLineNode(1))->GetSize().height();
  // The root's line counts as a row. At a row height of 40 this gives 2 * 40 - 15 = 65; at 30 it
  // would give 45, which is raised to 50.
  EXPECT_EQ(panel->search_window().height(), std::max(50, 2 * row - 15));
  EXPECT_EQ(panel->search_window().width(), box.width() - 4);
}

TEST_F(FriendSearchTest, EachKeystrokeListsItsMatchesInAFittedPopupWithTheCursorOnTheRoot) {
  auto& tree = panel->search_window().tree();
  const std::vector<std::string> both{"Zhao Lei", "张三"};
  const struct {
    const char* key;  // "\b": Backspace
    // The box reads z, zh, zha, zhao, zha, zhax, zha in turn, so the list shrinks, grows, empties
    // and fills again, and the popup must be fitted anew each time.
    std::vector<std::string> found;
  } steps[] = {{"z", both},  {"h", both}, {"a", both}, {"o", {"Zhao Lei"}},
               {"\b", both}, {"x", {}},   {"\b", both}};
  for (const auto& step : steps) {
    if (std::string(step.key) == "\b") {
      QTest::keyClick(&panel->search_edit(), Qt::Key_Backspace);
      clock.Advance(100);
    } else {
      Type(step.key);
    }
    const std::string text = panel->search_edit().text().toStdString();
    ASSERT_TRUE(PopupOpen()) << text;
    EXPECT_EQ(Results(), step.found) << text;
    EXPECT_EQ(panel->search_window().no_result().isVisible(), step.found.empty()) << text;
    // A refill selects no result: the cursor is back on the root until the user moves it.
    EXPECT_EQ(tree.GetCursor(), 0) << text;
    if (step.found.empty()) {
      EXPECT_EQ(panel->search_window().height(), 40) << text;
      continue;
    }
    const int row = tree.GetItem(tree.GetLineNode(1))->GetSize().height();
    // Two matches and the root make three rows: at a row height of 40, 3 * 40 - 15 = 105.
    EXPECT_EQ(panel->search_window().height(),
              std::max(50, row * (int(step.found.size()) + 1) - 15))
        << text;
  }
}

// Escape inside the box closes the popup at once; the clock isn't advanced before the checks.
// Enter moves the focus to the friend list, with the cursor on a row below the root.
TEST_F(FriendSearchTest, EscapeClearsAndEnterGoesToTheFriendList) {
  Type("zs");
  ASSERT_TRUE(PopupOpen());
  QTest::keyClick(&panel->search_edit(), Qt::Key_Escape);
  EXPECT_TRUE(panel->search_edit().text().isEmpty());
  EXPECT_FALSE(PopupOpen());
  EXPECT_FALSE(panel->clear_button().isVisible());

  Type("an");
  QTest::keyClick(&panel->search_edit(), Qt::Key_Return);
  contacts::BuddyTree* friends = panel->category_tree(kMyFriends);
  EXPECT_TRUE(friends->hasFocus());
  EXPECT_GT(friends->GetCursor(), 0);
}

// Qt passes a key that a widget ignores on to its parent, which is how the panel gets keys pressed
// over the friend list.
TEST_F(FriendSearchTest, KeysTheChildrenLeaveReachTheBox) {
  contacts::BuddyTree* friends = panel->category_tree(kMyFriends);
  // A letter over the friend list goes into the box, which searches.
  friends->setFocus();
  QTest::keyClick(friends, Qt::Key_Z);
  clock.Advance(100);
  EXPECT_TRUE(panel->search_edit().hasFocus());
  // The letter that moved the focus is not lost: it is the first one in the box.
  EXPECT_EQ(panel->search_edit().text(), "z");
  EXPECT_TRUE(PopupOpen());
  // Down moves the popup's cursor and the box keeps the focus.
  QTest::keyClick(&panel->search_edit(), Qt::Key_Down);
  EXPECT_GT(panel->search_window().tree().GetCursor(), 0);
  EXPECT_TRUE(panel->search_edit().hasFocus());
  // Escape from elsewhere clears the box; the search runs 100 ms later.
  friends->setFocus();
  QTest::keyClick(friends, Qt::Key_Escape);
  EXPECT_TRUE(panel->search_edit().text().isEmpty());
  clock.Advance(100);
  EXPECT_FALSE(PopupOpen());
  // Ctrl+F gives the box the focus.
  friends->setFocus();
  QTest::keyClick(friends, Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(panel->search_edit().hasFocus());
  // On the feeds tab a letter does nothing.
  panel->main_tabs().SetActiveTab(kFeedsTab);
  panel->setFocus();
  QTest::keyClick(panel.get(), Qt::Key_A);
  EXPECT_TRUE(panel->search_edit().text().isEmpty());
}

// A left press outside the box closes the popup but keeps the text, so the clear button stays. A
// right press, or a press in the box, changes nothing.
TEST_F(FriendSearchTest, APressElsewhereClosesThePopupAndTakesTheFocusFromTheBox) {
  Type("zs");
  ASSERT_TRUE(PopupOpen());
  contacts::BuddyTree* friends = panel->category_tree(kMyFriends);
  QTest::mouseClick(&panel->category_tabs(), Qt::RightButton, {}, QPoint(300, 400));
  EXPECT_TRUE(PopupOpen());  // only the left button
  QTest::mouseClick(&panel->search_edit(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(PopupOpen());  // the box itself
  QTest::mouseClick(&panel->category_tabs(), Qt::LeftButton, {}, QPoint(300, 400));
  EXPECT_FALSE(PopupOpen());
  EXPECT_FALSE(panel->search_edit().hasFocus());
  EXPECT_TRUE(panel->clear_button().isVisible());  // the text stays
  // Blanks alone count as no text here too, so the clear button goes.
  panel->search_edit().setText("  ");
  friends->setFocus();
  EXPECT_FALSE(panel->clear_button().isVisible());
}

// Every group of a new user is closed: choosing a friend opens its group and scrolls the list
// to the friend's row, far down a long group.
TEST_F(FriendSearchTest, AChosenBuddyInAClosedGroupIsShownSelected) {
  // Forty workers make the group too long for the list's height, so the last friend can be seen
  // only after scrolling.
  for (int id = 100; id < 140; ++id) {
    contacts.SetPresence(contacts.Add(id, "Worker " + std::to_string(id), {"Work"}), 1);
  }
  Buddy* last = contacts.Add(140, "Zed Last", {"Work"});
  contacts.SetPresence(last, 1);
  clock.Advance(550);
  contacts::BuddyTree* friends = panel->category_tree(kMyFriends);
  // The children of node 0, the root, are the groups.
  for (const int group : friends->GetChildren(0)) {
    friends->Close(group);
  }
  panel->OnSearchResultChosen(*last);
  const int cursor = friends->GetCursor();
  ASSERT_GE(cursor, 0);
  const auto* row = dynamic_cast<const contacts::BuddyItem*>(friends->GetItem(cursor));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->GetBuddy(), last);
  EXPECT_TRUE(friends->IsOpen(friends->GetParent(cursor)));
  const int line = friends->GetNodeLine(cursor);
  ASSERT_GT(line, 0) << "the row shows";
  EXPECT_TRUE(friends->viewport()->rect().contains(friends->GetLineRect(line)))
      << "the list scrolled to it";
  // Shows that the list really moved, and that the row was not in view from the start.
  EXPECT_GT(friends->GetScroll(), 0);
  EXPECT_EQ(panel->search_edit().text(), QStringLiteral("Zed Last"));
}

TEST_F(FriendSearchTest, AChosenBuddyInTwoGroupsSelectsItsFirstRow) {
  contacts::BuddyTree* friends = panel->category_tree(kMyFriends);
  // The line count is read again on each pass, since opening a group adds lines.
  for (int line = 1; line < friends->GetLineCount(); ++line) {
    friends->Open(friends->GetLineNode(line));
  }
  Buddy* zhang = contacts.model->FindBuddy(net::Jid("-8@chat.zarn.im"));
  int first = -1;
  for (int line = 1; line < friends->GetLineCount() && first < 0; ++line) {
    const auto* row = dynamic_cast<const contacts::BuddyItem*>(friends->GetItem(friends->GetLineNode(line)));
    // Both rows point to the same Buddy, so the search stops at the upper one.
    if (row != nullptr && row->GetBuddy() == zhang) first = friends->GetLineNode(line);
  }
  ASSERT_GE(first, 0);
  panel->OnSearchResultChosen(*zhang);
  EXPECT_EQ(friends->GetCursor(), first);
  EXPECT_EQ(panel->search_edit().text(), QString::fromUtf8("张三"));
  // The name is left selected, so the next letter typed replaces it.
  EXPECT_EQ(panel->search_edit().selectedText(), QString::fromUtf8("张三"));
}

}  // namespace
}  // namespace jwtalk
