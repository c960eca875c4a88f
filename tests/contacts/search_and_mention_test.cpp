/*
 * Fills two buddy popups, a search list and a mention picker, from a test client and checks their
 * rows, geometry and reactions to mouse and key events. Both fixtures install a filter and a
 * choice callback on the tree before showing the popup. A test changes what the filter accepts,
 * calls ResetAll to fill the tree again, and reads the rows back in line order. Choices are
 * collected in the fixture's chosen list, while opened chats are collected by the client, so a
 * test can tell the two apart.
 */
#include "base/pinyin_search.h"
#include "contacts/at_search.h"
#include "contacts/buddy_search_wnd.h"
#include "contacts/search_tree.h"
#include "contacts_test_env.h"
#include "storage/buddy.h"
#include "ui/ui_clock.h"

#include <QTest>

#include <gtest/gtest.h>

namespace contacts {
namespace {

using jwtalk::Buddy;

std::vector<std::string> Names(const ItemTree& tree) {
  std::vector<std::string> names;
  for (int line = 1; line < tree.GetLineCount(); ++line) {
    names.push_back(tree.GetItem(tree.GetLineNode(line))->GetText());
  }
  return names;
}

// Members are destroyed in reverse order, so the popup goes while the client and the clock it
// works with still exist.
class SearchTreeTest : public ::testing::Test {
 protected:
  SearchTreeTest() {
    Buddy* self = client.model->GetSelf();
    // The own record is put in an ordinary group, so its absence from the list cannot be explained
    // by a missing group.
    client.model->SetBuddyGroups(self, {"A"});
    // Two groups for one buddy: a fill that walked the groups without checking for duplicates
    // would list ann twice.
    ann = client.Add(1, "ann", {"A", "B"});
    Buddy* bob = client.Add(2, "bob", {"B"});
    client.SetPresence(bob, 5);
    client.model->GetOrAddStranger("-3@chat.zarn.im");  // in no ordinary group
    // No ResetAll follows in this constructor, so the filter has to be in place before the client
    // is set and the popup shown.
    popup.tree().WhenFilter = [this](const Buddy* buddy, const std::string*) {
      return buddy != client.model->GetSelf();
    };
    popup.tree().WhenBuddyChosen = [this](const Buddy& buddy) {
      chosen.push_back(buddy.jid.Str());
    };
    popup.resize(200, 300);
    popup.SetClient(&client);
    popup.show();
    Pump(50);
  }

  ui::ManualClock clock;  // moved by Pump: the popup's delays do not depend on the machine's load
  TestClient client;
  BuddySearchWnd<SearchTree> popup;
  Buddy* ann;
  std::vector<std::string> chosen;
};

// By name ann would come first; bob leads because he has a presence. The stranger has no row.
TEST_F(SearchTreeTest, EachBuddyOnceOnlineFirstNeverTheOwnRecord) {
  EXPECT_EQ(Names(popup.tree()), (std::vector<std::string>{"bob", "ann"}));
}

TEST_F(SearchTreeTest, RightClicksDoNothingAClickChoosesAndEnterChats100msLater) {
  SearchTree& tree = popup.tree();
  const QPoint first = tree.GetLineRect(1).center();
  tree.setFocus();
  tree.SetCursor(tree.GetLineNode(2));
  QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, first);
  EXPECT_EQ(tree.GetCursor(), tree.GetLineNode(2));
  EXPECT_FALSE(tree.IsMenuOpen());
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.GetLineRect(2).center());
  EXPECT_EQ(chosen, (std::vector<std::string>{"-1@chat.zarn.im"}));
  QTest::keyClick(&tree, Qt::Key_Return);
  // Checked before any time is pumped: neither the click nor the key has opened a chat yet. The
  // 150 ms below then cover the delay.
  EXPECT_TRUE(client.chats.empty());
  Pump(150);
  EXPECT_EQ(client.chats, (std::vector<std::string>{"-1@chat.zarn.im"}));
}

TEST_F(SearchTreeTest, AQueryRefillsTheList) {
  popup.tree().WhenFilter = [](const Buddy* buddy, const std::string*) {
    return jwbase::MatchNamePinyin(buddy->GetDisplayName(), "an");
  };
  popup.tree().ResetAll();
  EXPECT_EQ(Names(popup.tree()), (std::vector<std::string>{"ann"}));
}

TEST_F(SearchTreeTest, ARefillKeepsTheRowsOfBuddiesThatStillMatchInTheOrderOfAFreshFill) {
  SearchTree& tree = popup.tree();
  client.Add(4, "dan", {"A"});
  client.Add(5, "anita", {"B"});
  std::string query = "an";
  // The query is captured by reference, so assigning to it and calling ResetAll is enough for a
  // new search.
  tree.WhenFilter = [&](const Buddy* buddy, const std::string*) {
    return jwbase::MatchNamePinyin(buddy->GetDisplayName(), query);
  };
  tree.ResetAll();
  ASSERT_EQ(Names(tree), (std::vector<std::string>{"anita", "ann", "dan"}));
  // The row's address is kept to prove that later refills reuse this very item instead of making
  // an equal one.
  const ItemBase* ann_row = tree.FindItem(BuddyKey{ann, nullptr});
  tree.SetCursor(ann_row->node());

  query = "ann";
  tree.ResetAll();
  EXPECT_EQ(Names(tree), (std::vector<std::string>{"ann"}));
  EXPECT_EQ(tree.FindItem(BuddyKey{ann, nullptr}), ann_row);
  // The row survives the narrower query, but the cursor that stood on it does not.
  EXPECT_EQ(tree.GetCursor(), -1);

  query = "a";
  tree.ResetAll();
  // anita and dan come back as new rows around the kept ann row, so they must be inserted in name
  // order and not appended after it.
  EXPECT_EQ(Names(tree), (std::vector<std::string>{"anita", "ann", "dan"}));
  EXPECT_EQ(tree.FindItem(BuddyKey{ann, nullptr}), ann_row);
  for (int line = 1; line < tree.GetLineCount(); ++line) {
    EXPECT_NE(dynamic_cast<const SearchBuddyItem*>(tree.GetItem(tree.GetLineNode(line))), nullptr);
  }
}

// --- the mention picker ---

class MentionPickerTest : public ::testing::Test {
 protected:
  MentionPickerTest() {
    popup.tree().WhenFilter = [this](const Buddy* buddy, const std::string*) {
      // An empty query accepts everyone but the own record.
      return buddy != client.model->GetSelf() &&
             (query.empty() || jwbase::MatchNamePinyin(buddy->GetDisplayName(), query));
    };
    popup.tree().WhenBuddyChosen = [this](const Buddy& buddy) {
      chosen.push_back(buddy.jid.Str());
    };
    popup.max_height = 425;
    popup.tree().SetClient(&client);
    popup.tree().SetSearchMode(true);
    popup.tree().SetListMode(true);
    popup.setGeometry(100, 100, AtBuddySearchWnd::kWidth, 200);
    popup.show();
  }
  // Ids and names start at 10, so names keep two digits and sort like numbers. The first two, f10
  // and f11, get a presence and rank above the rest. Even indexes go to group B, odd ones to A.
  void AddFriends(int count) {
    for (int i = 0; i < count; ++i) {
      Buddy* buddy = client.Add(10 + i, "f" + std::to_string(10 + i), {i % 2 ? "A" : "B"});
      if (i < 2) client.SetPresence(buddy, 5);
    }
  }
  // The owner's refill for a query, then its placement.
  void Query(const std::string& text, int placement) {
    // The filter reads this member, so it is set before the refill. The no-result state is settled
    // before Place, because the popup's size depends on it. Placement 0 is above the caret and
    // sorts with order 1, which puts the best row at the bottom; placement 1 uses order 0.
    query = text;
    popup.ShowNoResult(false);
    popup.ClearRows();
    popup.tree().ResetAll();
    if (popup.tree().GetLineCount() < 2) popup.ShowNoResult(true);
    popup.Place(placement);
    popup.tree().SetOrder(placement == 0 ? 1 : 0);
    popup.tree().Sort(placement == 0 ? 1 : 0);
  }
  // Follows the tree's rows list, which runs from the best match whatever the placement. Above the
  // caret, entry 0 is therefore the bottom line on screen.
  std::vector<int> Highlights() {
    std::vector<int> out;
    for (const AtBuddyItem* row : popup.tree().rows) out.push_back(row->highlight());
    return out;
  }

  TestClient client;
  AtBuddySearchWnd popup;
  std::string query;
  std::vector<std::string> chosen;
};

TEST_F(MentionPickerTest, TheTitleAndThePlacements) {
  EXPECT_EQ(popup.title().text().toStdString(), "想用@提到谁?(最多10次)");
  AddFriends(3);
  Query("", 1);
  // Taken once and used for both placements, so the test also expects the height to stay the same
  // when the popup changes sides.
  const int h = popup.height();
  EXPECT_EQ(popup.title().geometry(), QRect(0, 1, 181, 20));
  EXPECT_EQ(popup.tree().geometry(), QRect(1, 21, 179, h - 17));
  EXPECT_EQ(popup.strip().geometry(), QRect(0, h, 181, 5));
  Query("", 0);
  EXPECT_TRUE(popup.IsAboveCaret());
  EXPECT_EQ(popup.title().geometry(), QRect(0, h - 21, 181, 20));
  EXPECT_EQ(popup.tree().geometry(), QRect(1, 6, 179, h - 10));
  EXPECT_EQ(popup.strip().geometry(), QRect(0, 1, 181, 5));
}

TEST_F(MentionPickerTest, RowsAre40PixelsAndThePopupFitsThemWithinItsLimits) {
  AddFriends(3);
  Query("", 1);
  // Three rows of 40 are 120, and the title, strip and margin add 26.
  EXPECT_EQ(popup.height(), 146);
  EXPECT_EQ(popup.tree().GetLineRect(1).height(), 40);
  // Ids go on from 13, after the three friends already added, which makes twelve rows. They would
  // need 12 * 40 + 26 = 506 pixels, so max_height takes effect.
  for (int i = 3; i < 12; ++i) client.Add(10 + i, "g" + std::to_string(i), {"A"});
  const int bottom = popup.geometry().bottom();
  Query("", 1);
  EXPECT_EQ(popup.height(), 426);
  // The popup grows from 146 to 426 with its bottom edge fixed, so its top moves up by 280.
  EXPECT_EQ(popup.geometry().bottom(), bottom);
}

TEST_F(MentionPickerTest, AboveTheCaretTheBestRowIsAtTheBottomAndUpStopsAtTheTenthRow) {
  AddFriends(12);
  Query("", 0);
  // f10 and f11 are online: they are the best, f10 first by name.
  ASSERT_EQ(popup.tree().rows.front()->GetText(), "f10");
  const std::vector<std::string> shown = Names(popup.tree());
  EXPECT_EQ(shown.back(), "f10");
  EXPECT_EQ(Highlights().front(), 1);
  // Up raises the index here. Twenty calls on twelve rows stop at index 9, the tenth row, and not
  // at the last one.
  for (int i = 0; i < 20; ++i) popup.HighlightUp();
  EXPECT_EQ(popup.highlight(), 9);
  popup.HighlightDown();
  EXPECT_EQ(popup.highlight(), 8);
  popup.ChooseHighlighted();
  EXPECT_EQ(chosen, (std::vector<std::string>{popup.tree().rows[8]->GetBuddy()->jid.Str()}));
}

TEST_F(MentionPickerTest, HoveringNeverLeavesTwoRowsHighlighted) {
  AddFriends(5);
  Query("", 1);
  AtSearchTree& tree = popup.tree();
  // The order covers moves up and down, a repeated line and a jump, since a stale mark could stay
  // behind in any of them.
  for (int line : {3, 1, 4, 2, 2, 5}) {
    QTest::mouseMove(tree.viewport(), tree.GetLineRect(line).center());
    const std::vector<int> marks = Highlights();
    EXPECT_EQ(std::count(marks.begin(), marks.end(), 1), 1) << line;
    EXPECT_EQ(popup.highlight(), line - 1);
  }
  // Above the caret the row index runs from the bottom.
  Query("", 0);
  QTest::mouseMove(tree.viewport(), tree.GetLineRect(tree.GetLineCount() - 1).center());
  EXPECT_EQ(popup.highlight(), 0);
}

TEST_F(MentionPickerTest, ClicksChooseAndDoubleOrRightClicksDoNothing) {
  AddFriends(3);
  Query("", 1);
  AtSearchTree& tree = popup.tree();
  QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, tree.GetLineRect(1).center());
  QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, tree.GetLineRect(2).center());
  Pump(150);
  EXPECT_TRUE(client.chats.empty());
  // A double click is sent with an ordinary click before it, which may have chosen a row, so the
  // list is emptied before the single click is counted.
  chosen.clear();
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.GetLineRect(3).center());
  EXPECT_EQ(chosen.size(), 1u);
}

TEST_F(MentionPickerTest, NoMatchShowsTheNoResultText) {
  AddFriends(3);
  Query("zzzz", 1);
  EXPECT_TRUE(popup.no_result().isVisible());
  EXPECT_EQ(popup.no_result().text().toStdString(), "没有匹配结果");
  EXPECT_EQ(popup.size(), QSize(181, 22));
  EXPECT_EQ(popup.no_result().geometry(), QRect(0, 0, 181, 22));
  EXPECT_FALSE(popup.title().isVisible());
  EXPECT_FALSE(popup.tree().isVisible());
}

TEST_F(MentionPickerTest, TheRecentFillListsTheNewestMentionFirst) {
  AddFriends(3);
  // The newest mention is last in this list. f11 is put there because f10 would lead by name, so
  // only reversing the input gives the expected order.
  std::vector<Buddy*> recent = {client.model->GetBuddy("-10@chat.zarn.im"),
                                client.model->GetBuddy("-12@chat.zarn.im"),
                                client.model->GetBuddy("-11@chat.zarn.im")};
  popup.FillRecent(recent);
  ASSERT_EQ(popup.tree().rows.size(), 3u);
  EXPECT_EQ(popup.tree().rows.front()->GetText(), "f11");
  EXPECT_EQ(Highlights(), (std::vector<int>{1, 0, 0}));
  popup.FillRecent({});
  EXPECT_TRUE(popup.no_result().isVisible());
  EXPECT_TRUE(popup.tree().rows.empty());
}

TEST_F(MentionPickerTest, LoggingOutEmptiesTheRowListBeforeTheModelGoes) {
  AddFriends(3);
  Query("", 1);
  // Detach must come before the model is destroyed, as the rows refer to its buddies. The calls
  // further down then run on an empty list and must do nothing.
  popup.tree().Detach();
  client.model.reset();
  EXPECT_TRUE(popup.tree().rows.empty());
  popup.HighlightUp();
  popup.ChooseHighlighted();
  popup.OnHoverLine(1);
  EXPECT_TRUE(chosen.empty());
}

}  // namespace
}  // namespace contacts
