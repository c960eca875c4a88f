/*
 * Runs the contact tree against a test client on a manual clock, from the delayed fill through
 * live model changes to detaching, and then its drag and drop. The base fixture reads the tree
 * back as lines of text or finds nodes by group and buddy, so expectations can be written as the
 * user would see them. Groups to be open must be saved in the configuration before the client is
 * attached, because the fill restores them. The drop fixture adds strangers, a blacklisted buddy
 * and a recent contact, and replaces the drag loop with a hook that drops at once.
 */
#include "contacts/buddy_tree.h"

#include "config/config_impl.h"
#include "contacts/buddy_item.h"
#include "contacts/group_item.h"
#include "contacts_test_env.h"
#include "storage/buddy.h"
#include "storage/group.h"
#include "ui/ui_clock.h"

#include <QMimeData>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace contacts {
namespace {

using jwtalk::Buddy;

class BuddyTreeTest : public ::testing::Test {
 protected:
  BuddyTreeTest() {
    tree.resize(260, 400);
    // The option is read at each call, so changing it changes which buddies are accepted without a
    // new filter. The user's own entry is refused in either case, and a show value of 0 counts as
    // offline.
    tree.WhenFilter = [this](const Buddy* buddy, const std::string*) {
      return buddy != client.model->GetSelf() &&
             (client.config.GetBool("buddytree.show-offline") || buddy->GetShow() != 0);
    };
  }
  void Attach() {
    tree.SetClient(&client);
    // Outlasts the half second for which the tree stays empty after SetClient.
    Pump(550);
  }
  // Every line: group rows as their text, buddy rows indented by two blanks.
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (int line = 1; line < tree.GetLineCount(); ++line) {
      const ItemBase* item = tree.GetItem(tree.GetLineNode(line));
      const bool buddy = dynamic_cast<const BuddyItem*>(item) != nullptr;
      lines.push_back((buddy ? "  " : "") + item->GetText());
    }
    return lines;
  }
  // Gives -1 both when the model has no such group and when the tree has no row for it.
  int GroupNode(const std::string& name) {
    const jwtalk::Group* group = client.model->FindGroup(name);
    // The key takes the address of the name held by the model's group, so the caller's string
    // would not do.
    const ItemBase* row = group != nullptr ? tree.FindItem(GroupKey{&group->name}) : nullptr;
    return row != nullptr ? row->node() : -1;
  }
  // A buddy has one row in each of its groups, so the buddy alone does not name a row.
  int BuddyNode(Buddy* buddy, const std::string& group_name) {
    const jwtalk::Group* group = client.model->FindGroup(group_name);
    const ItemBase* row = group != nullptr ? tree.FindItem(BuddyKey{buddy, &group->name}) : nullptr;
    return row != nullptr ? row->node() : -1;
  }
  // The name is appended as it is, even with dots or quotes in it.
  void OpenSaved(const std::string& group) {
    client.config.SetUserValue("main-buddytree-opened-groups-" + group, true);
  }

  ui::ManualClock clock;  // moved by Pump: the tree's delays do not depend on the machine's load
  TestClient client;
  PromptRecorder prompts;
  // Declared last and so destroyed first, while the clock and the model it uses are still there.
  BuddyTree tree;
};

TEST_F(BuddyTreeTest, StaysEmptyForHalfASecondThenOpensOnlyTheSavedGroups) {
  client.Add(1, "ann", {"A"});
  client.Add(2, "bob", {"B"});
  client.Add(3, "cid", {"C"});
  OpenSaved("A");
  tree.SetClient(&client);
  // 400 and then 150 ms more fall on either side of the half second.
  Pump(400);
  EXPECT_EQ(tree.GetChildCount(0), 0);
  Pump(150);
  // The closed groups B and C still have rows and counts, but their members take no line.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"A  (0/1)", "  ann", "B  (0/1)", "C  (0/1)"}));
}

TEST_F(BuddyTreeTest, TheModelsChangesReachTheRows) {
  Buddy* ann = client.Add(1, "ann", {"A"});
  Buddy* bob = client.Add(2, "bob", {"A"});
  for (const char* group : {"A", "B"}) OpenSaved(group);
  client.model->AddGroup("B");
  Attach();
  ASSERT_EQ(Lines(), (std::vector<std::string>{"A  (0/2)", "  ann", "  bob", "B  (0/0)"}));

  // Each case starts from the lines the one before left, so their order matters: C is added and
  // then removed, and bob goes to B and comes back.
  const struct {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> lines;
  } cases[] = {
      {"group added",
       [&] { client.model->AddGroup("C"); },
       {"A  (0/2)", "  ann", "  bob", "B  (0/0)", "C  (0/0)"}},
      {"group removed",
       [&] { client.model->RemoveGroup("C"); },
       {"A  (0/2)", "  ann", "  bob", "B  (0/0)"}},
      {"buddy into a group",
       [&] {
         // The list replaces the buddy's groups as a whole. With A and B in it, bob has a row in
         // both and is counted in both.
         client.model->SetBuddyGroups(bob, {"A", "B"});
       },
       {"A  (0/2)", "  ann", "  bob", "B  (0/1)", "  bob"}},
      {"buddy out of a group",
       [&] { client.model->SetBuddyGroups(bob, {"B"}); },
       {"A  (0/1)", "  ann", "B  (0/1)", "  bob"}},
      {"updated and sorted 100 ms later",
       [&] {
         client.model->SetBuddyGroups(bob, {"A"});
         // Once online, bob moves above ann, although his name sorts after hers.
         client.SetPresence(bob, 5);
       },
       {"A  (1/2)", "  bob", "  ann", "B  (0/0)"}},
      {"no longer accepted",
       [&] { client.config.SetUserValue("buddytree.show-offline", false); },
       {"A  (1/2)", "  bob", "B  (0/0)"}},
      {"accepted again",
       [&] { client.SetPresence(ann, 3); },
       {"A  (2/2)", "  ann", "  bob", "B  (0/0)"}},
      {"a group made on demand",
       [&] { client.model->AddBuddy(Buddy(net::Jid("-9@chat.zarn.im")), {}); },
       {"A  (2/2)", "  ann", "  bob", "B  (0/0)", "我的好友  (0/1)"}},
  };
  for (const auto& c : cases) {
    c.change();
    // Rows are updated and sorted 100 ms after a change, so the wait must be longer.
    Pump(150);
    // The counts cover the group's members, not its rows: with ann filtered out, A still reads
    // 1/2. A buddy added with no group is counted in the one made for it, though being offline it
    // has no row.
    EXPECT_EQ(Lines(), c.lines) << c.what;
  }
}

TEST_F(BuddyTreeTest, OnlyShowOnlineKeepsOpenGroupsCursorAndScroll) {
  std::vector<Buddy*> a;
  for (int i = 0; i < 40; ++i) {
    a.push_back(client.Add(100 + i, "a" + std::to_string(100 + i), {"A"}));
    // Every fourth buddy stays offline, 10 of 40, so 30 remain under the filter. The cursor goes
    // to a[5], which is online and keeps its row.
    if (i % 4 != 0) client.SetPresence(a.back(), 5);
  }
  client.Add(3, "cid", {"C"});
  // D is left closed while C is open, so the refill must keep both states, even though neither
  // group has anyone online.
  client.Add(4, "dan", {"D"});
  OpenSaved("A");
  OpenSaved("C");
  Attach();
  const int cursor = BuddyNode(a[5], "A");
  tree.SetCursor(cursor);
  tree.ScrollTo(100);
  Pump(10);
  const int scroll = tree.GetScroll();
  ASSERT_EQ(scroll, 100);

  appdata::MenuCmdList list;
  tree.GetSelectionMenu(list);
  ASSERT_EQ(Entries(list).back(), "Only show online friends(&O)");
  ASSERT_TRUE(Pick(list, "Only show online friends(&O)"));
  Pump(400);  // the posted scroll glides
  EXPECT_FALSE(client.config.GetBool("buddytree.show-offline"));
  EXPECT_TRUE(tree.IsOpen(GroupNode("A")));
  EXPECT_TRUE(tree.IsOpen(GroupNode("C")));
  EXPECT_FALSE(tree.IsOpen(GroupNode("D")));
  EXPECT_EQ(tree.GetChildCount(GroupNode("A")), 30);
  // The row is looked up afresh instead of being compared with the earlier node, so the check
  // holds even if the refill numbers rows anew.
  EXPECT_EQ(tree.GetCursor(), BuddyNode(a[5], "A"));
  EXPECT_EQ(tree.GetScroll(), scroll);

  // A second list is built because the check mark shows the setting at the time the menu is made.
  appdata::MenuCmdList again;
  tree.GetSelectionMenu(again);
  EXPECT_EQ(Entries(again).back(), "[x]Only show online friends(&O)");
}

TEST_F(BuddyTreeTest, OpenGroupsRoundTripAndAClosedGroupStaysClosed) {
  // Names with dots, blanks and quotes are no steps of the configuration key.
  const std::vector<std::string> names = {"B", "B.x", "two words", "say \"hi\"", "a.b.c"};
  for (size_t i = 0; i < names.size(); ++i) {
    client.Add(int(10 + i), "m" + std::to_string(i), {names[i]});
    OpenSaved(names[i]);
  }
  Attach();
  for (const std::string& name : names) {
    EXPECT_TRUE(tree.IsOpen(GroupNode(name))) << name;
  }
  tree.Close(GroupNode("B"));
  tree.SaveOpenedGroups();
  // Undoes the closing of B on screen, so that only the saved state can close it again.
  tree.ResetAll();  // every group opens
  tree.RestoreOpenedGroups();
  EXPECT_FALSE(tree.IsOpen(GroupNode("B")));
  for (const std::string& name : names) {
    if (name != "B") {
      EXPECT_TRUE(tree.IsOpen(GroupNode(name))) << name;
    }
  }
  // A closed group is saved by removing its key, not by storing false.
  EXPECT_FALSE(client.config.Has("main-buddytree-opened-groups-B"));
}

TEST_F(BuddyTreeTest, ChangingTheHeadSizeMeasuresEveryRowAgain) {
  client.Add(1, "ann", {"A"});
  OpenSaved("A");
  Attach();
  const int row = tree.GetLineNode(2);
  // The row is the head size plus 6: 30 gives 36, and 50 gives 56 below.
  EXPECT_EQ(tree.GetLineRect(2).height(), 36);
  // No pump follows, so the new height has to be there as soon as it is asked for.
  client.config.SetUserValue("buddytree.headsize", std::string("50"));
  EXPECT_EQ(tree.GetNodeLine(row), 2);
  EXPECT_EQ(tree.GetLineRect(2).height(), 56);
}

TEST_F(BuddyTreeTest, DetachLetsGoOfTheModelBeforeItGoes) {
  Buddy* ann = client.Add(1, "ann", {"A"});
  OpenSaved("A");
  Attach();
  tree.SetCursor(BuddyNode(ann, "A"));
  tree.SaveOpenedGroups();
  tree.RestoreOpenedGroups();  // posts the scroll
  tree.Detach();
  // The rows refer to buddies and group names inside the model, so the tree must have let go
  // before this.
  client.model.reset();
  // Lets the scroll posted earlier fall due on a tree that is now empty.
  Pump(50);
  EXPECT_EQ(tree.GetChildCount(0), 0);
  EXPECT_EQ(tree.client(), nullptr);
}

// --- drops ---

class BuddyTreeDropTest : public BuddyTreeTest {
 protected:
  BuddyTreeDropTest() {
    ann = client.Add(1, "ann", {"A"});
    // Being in two groups, bob is the one whose move into my friends is refused.
    bob = client.Add(2, "bob", {"A", "B"});
    client.Add(3, "cid", {"B"});
    client.model->AddGroup(jwtalk::kMyFriendsGroup);
    for (const char* g : {"A", "B", jwtalk::kMyFriendsGroup, jwtalk::kBlacklistGroup}) {
      OpenSaved(g);
    }
    Attach();
    // Made after the fill, the special groups come in through the model's signals.
    stranger = client.model->GetOrAddStranger("-4@chat.zarn.im");
    stranger->name = "stan";
    black = client.Add(5, "bill", {});
    client.model->MoveToBlacklist(black);
    recent = client.Add(6, "rex", {"A"});
    // The grouped tree shows no recent-contacts row of its own; a drag could still come from
    // a row of that group, so the test gives it one.
    tree.OnGroupChanged(client.model->GetRecentContactsGroup(), jwtalk::kDataAdded);
    client.model->AddRecentContact(recent);
    Pump(150);
    // Opens the strangers and recent contacts too, which were not saved as open.
    for (int node : tree.GetChildren(0)) tree.Open(node);
  }

  // Drags the rows (buddy, group) and drops them on `target`; the number of entries that
  // passed, or -1 when no drag started.
  int DragDrop(const std::vector<std::pair<Buddy*, std::string>>& rows, const std::string& target,
               bool copy) {
    tree.ClearSelection();
    for (const auto& [buddy, group] : rows) tree.SelectOne(BuddyNode(buddy, group), true);
    // Stays -1 unless StartDrag calls the hook below.
    int result = -1;
    // Stands in for the drag loop and runs inside StartDrag. It captures locals by reference, so
    // it is good only for this call; the next DragDrop replaces it.
    tree.WhenRunDrag = [&](QMimeData* data) {
      EXPECT_NE(BuddyTree::CurrentDragList(), nullptr);
      // With a last argument of false Drop only counts the entries it would take; with true it
      // carries them out. The result is the trial's count, so it can be 1 even when the question
      // is then answered with No.
      result = tree.Drop(GroupNode(target), data, copy, false);
      if (result > 0) tree.Drop(GroupNode(target), data, copy, true);
    };
    tree.StartDrag();
    return result;
  }

  Buddy *ann, *bob, *stranger, *black, *recent;
};

TEST_F(BuddyTreeDropTest, TheDecisionTable) {
  using Rows = std::vector<std::pair<Buddy*, std::string>>;
  // Builds the expected roster message. Its groups are the buddy's full new set, not the
  // difference: from A to B a move gives B alone, a copy gives A and B.
  const auto set_groups = [](const std::string& jid, std::vector<std::string> groups) {
    return std::pair<int, RosterRequest>(
        kRosterSetMessage,
        {jid, jid == "-1@chat.zarn.im" ? "ann" : "bob", groups, RosterRequest::kSetGroups});
  };
  // A refused drop has 0 passed, no question and no request. Moves and copies of friends record a
  // request but leave the model alone, so ann is still in A for the next case.
  const struct {
    const char* what;
    Rows rows;
    std::string target;
    bool copy;
    bool answer;
    int passed;
    std::vector<std::string> questions;
    std::vector<std::pair<int, RosterRequest>> rosters;
    size_t blacklists;
  } cases[] = {
      {"move", {{ann, "A"}}, "B", false, true, 1, {}, {set_groups("-1@chat.zarn.im", {"B"})}, 0},
      {"copy",
       {{ann, "A"}},
       "B",
       true,
       true,
       1,
       {},
       {set_groups("-1@chat.zarn.im", {"A", "B"})},
       0},
      {"into my friends",
       {{ann, "A"}},
       jwtalk::kMyFriendsGroup,
       false,
       true,
       1,
       {},
       {set_groups("-1@chat.zarn.im", {})},
       0},
      {"copy into my friends", {{ann, "A"}}, jwtalk::kMyFriendsGroup, true, true, 0, {}, {}, 0},
      {"two groups into my friends",
       {{bob, "A"}},
       jwtalk::kMyFriendsGroup,
       false,
       true,
       0,
       {},
       {},
       0},
      {"onto recent contacts",
       {{ann, "A"}},
       jwtalk::kRecentContactsGroup,
       false,
       true,
       0,
       {},
       {},
       0},
      {"from recent contacts",
       {{recent, jwtalk::kRecentContactsGroup}},
       "B",
       false,
       true,
       0,
       {},
       {},
       0},
      {"blacklist, No",
       {{ann, "A"}},
       jwtalk::kBlacklistGroup,
       false,
       false,
       1,
       {"Do you want put \xE2\x80\x9C"
        "ann\xE2\x80\x9D in black list?"},
       {},
       0},
      {"blacklist two",
       {{ann, "A"}, {bob, "A"}},
       jwtalk::kBlacklistGroup,
       false,
       true,
       2,
       {"Do you want put  these contacts in black list?"},
       {},
       2},
      {"befriend a stranger",
       {{stranger, jwtalk::kStrangersGroup}},
       "A",
       false,
       true,
       1,
       {"Do you want \xE2\x80\x9C"
        "stan\xE2\x80\x9D add as a friend?"},
       {{kRosterAskMessage, {"-4@chat.zarn.im", "", {}, RosterRequest::kAskFriendship}}},
       0},
      {"copy a stranger", {{stranger, jwtalk::kStrangersGroup}}, "A", true, true, 0, {}, {}, 0},
      {"unblacklist",
       {{black, jwtalk::kBlacklistGroup}},
       jwtalk::kStrangersGroup,
       false,
       true,
       1,
       {"Do you want \xE2\x80\x9C"
        "bill\xE2\x80\x9D removed from the blacklist?"},
       {},
       1},
  };
  for (const auto& c : cases) {
    // The recordings are emptied for each case, since they are compared whole.
    client.rosters.clear();
    client.blacklists.clear();
    prompts.questions.clear();
    prompts.answer = [&c](const std::string&) { return c.answer; };
    EXPECT_EQ(DragDrop(c.rows, c.target, c.copy), c.passed) << c.what;
    EXPECT_EQ(prompts.questions, c.questions) << c.what;
    EXPECT_EQ(client.rosters, c.rosters) << c.what;
    EXPECT_EQ(client.blacklists.size(), c.blacklists) << c.what;
    // The drag list exists only while the hook runs.
    EXPECT_EQ(BuddyTree::CurrentDragList(), nullptr) << c.what;
    Pump(150);
    // Opens the groups again so that the next case finds its rows open.
    for (int node : tree.GetChildren(0)) tree.Open(node);
  }
}

TEST_F(BuddyTreeDropTest, MixedClassesStartNoDragAndAForgedClipIsRefused) {
  // A friend and a stranger would need different treatment on the same target, so the hook is
  // never reached.
  EXPECT_EQ(DragDrop({{ann, "A"}, {stranger, jwtalk::kStrangersGroup}}, "B", false), -1);
  QMimeData forged;
  // The data has the tree's own format, but no drag of the tree is running, so there is no drag
  // list behind it.
  forged.setData(kBuddyTreeDragFormat, "1");
  EXPECT_EQ(tree.Drop(GroupNode("B"), &forged, false, true), 0);
  EXPECT_TRUE(client.rosters.empty());
}

}  // namespace
}  // namespace contacts
