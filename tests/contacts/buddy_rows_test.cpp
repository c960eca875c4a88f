/*
 * Checks how contact rows sort, measure themselves, show their extra controls and answer the
 * mouse, in a tree backed by a test client. Apart from the head-size check, the tests put buddies,
 * presences and settings into the client first, then attach it to the tree and let the delayed
 * fill run before they look up rows by buddy and group. Mouse events go to the viewport, so the
 * tests that send them show the tree first and take positions from the laid-out rows.
 */
#include "contacts/buddy_item.h"
#include "contacts/buddy_row_ctrls.h"
#include "contacts/buddy_tree.h"
#include "contacts/group_item.h"
#include "contacts_test_env.h"
#include "ctrls/button.h"
#include "storage/buddy.h"
#include "storage/group.h"

#include <QTest>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace contacts {
namespace {

using jwtalk::Buddy;

class BuddyRowsTest : public ::testing::Test {
 protected:
  BuddyRowsTest() {
    tree.resize(260, 400);
    // Accepts everyone, so buddies without a presence keep their rows and the tests need not bring
    // them online.
    tree.WhenFilter = [](const Buddy*, const std::string*) { return true; };
  }
  void Attach() {
    tree.SetClient(&client);
    // The rows come about half a second after SetClient, so a shorter wait would find an empty
    // tree.
    Pump(550);
  }
  BuddyItem* Row(Buddy* buddy, const std::string& group) {
    const jwtalk::Group* g = client.model->FindGroup(group);
    // The key holds the address of the name inside the model's group, not of the argument, hence
    // the lookup first. An unknown group gives null.
    return dynamic_cast<BuddyItem*>(g ? tree.FindItem(BuddyKey{buddy, &g->name}) : nullptr);
  }

  TestClient client;
  // Declared after the client, so it is destroyed first, while the model its rows refer to still
  // exists.
  BuddyTree tree;
};

TEST_F(BuddyRowsTest, TheHeadSizeIsHeldBetween30And100) {
  // The setting is stored as text: 20 is raised to 30, 150 is cut to 100, and text that is no
  // number gives the lower bound.
  const std::pair<const char*, int> cases[] = {
      {"20", 30}, {"30", 30}, {"50", 50}, {"150", 100}, {"x", 30}};
  for (const auto& [setting, shown] : cases) {
    client.config.SetUserValue("buddytree.headsize", std::string(setting));
    EXPECT_EQ(HeadSizeOf(&client), shown) << setting;
  }
}

TEST_F(BuddyRowsTest, DesktopThenWebThenOfflineAndRecentContactsByTime) {
  // By name alone the order would be aaa-off, aaa-web, zzz-desk, the exact reverse of what is
  // expected, so presence must outrank the name.
  Buddy* web = client.Add(1, "aaa-web", {"A"});
  Buddy* off = client.Add(2, "aaa-off", {"A"});
  Buddy* desk = client.Add(3, "zzz-desk", {"A"});
  client.SetPresence(web, 5, true);
  client.SetPresence(desk, 5);
  client.model->GetOrAddGroup(jwtalk::kRecentContactsGroup);
  for (Buddy* b : {web, off, desk}) client.model->AddRecentContact(b);
  // The times 300, 200 and 100 put the offline buddy first in the recent list, an order that
  // neither name nor presence would give.
  web->active_time = 100;
  off->active_time = 300;
  desk->active_time = 200;
  client.config.SetUserValue("main-buddytree-opened-groups-A", true);
  Attach();
  const auto order = [](const ItemTree& of, int parent) {
    std::vector<std::string> names;
    for (int node : of.GetChildren(parent)) names.push_back(of.GetItem(node)->GetText());
    return names;
  };
  const ItemBase* a = Row(desk, "A");
  ASSERT_NE(a, nullptr);
  // Any row of the group leads to its parent node, whose children are the group's rows in display
  // order.
  EXPECT_EQ(order(tree, tree.GetParent(a->node())),
            (std::vector<std::string>{"zzz-desk", "aaa-web", "aaa-off"}));
  // The recent list sorts by its last contact, newest first, whatever the presence.
  BuddyTree recent;
  recent.WhenFilter = tree.WhenFilter;
  recent.SetListMode(true);
  recent.SetListKind(1);
  recent.SetClient(&client);
  Pump(550);
  // In list mode the buddies sit directly under the root, node 0, with no group rows between.
  EXPECT_EQ(order(recent, 0), (std::vector<std::string>{"aaa-off", "zzz-desk", "aaa-web"}));
}

TEST_F(BuddyRowsTest, AVipNameIs20PixelsWiderAndTheMarkCoversItsEnd) {
  Buddy* plain = client.Add(1, "vivian", {"A"});
  Buddy* vip = client.Add(2, "vivian", {"A"});
  // The change is made on a copy and handed to UpdateBuddy, so it reaches the tree as a change of
  // the model.
  jwtalk::Buddy record = *vip;
  record.vip = -3;  // an active membership
  client.model->UpdateBuddy(record);
  client.config.SetUserValue("main-buddytree-opened-groups-A", true);
  Attach();
  tree.show();
  Pump(50);
  BuddyItem* p = Row(plain, "A");
  BuddyItem* v = Row(vip, "A");
  // Both buddies have the same name, so the mark alone can make the difference in width.
  EXPECT_EQ(v->GetTextSize().width(), p->GetTextSize().width() + 20);
  ASSERT_NE(v->vip_mark(), nullptr);
  EXPECT_EQ(p->vip_mark(), nullptr);
  v->Layout();
  // text_rect is relative to the row, while the mark's geometry is in the tree's coordinates.
  const QRect name = v->text_rect.translated(v->rect().topLeft());
  // QRect::right() is the last pixel inside, so the edge is right() + 1. A name from x 40 with
  // width 60 has right() 99, and the mark covers 82 to 99.
  EXPECT_EQ(v->vip_mark()->geometry(), QRect(name.right() + 1 - 18, name.top() - 4, 18, 18));
  EXPECT_TRUE(v->vip_mark()->isVisible());
  EXPECT_FALSE(v->vip_mark()->badge().empty());
  // The value gone, the mark goes.
  record.vip = 0;
  client.model->UpdateBuddy(record);
  Pump(150);
  EXPECT_EQ(Row(vip, "A")->vip_mark(), nullptr);
}

TEST_F(BuddyRowsTest, OnlyRowsInViewThatHaveARichStatusOwnAViewOfIt) {
  for (int i = 0; i < 40; ++i) {
    // Numbers from 100 up keep three digits, so sorting by name is also sorting by number.
    jwtalk::Buddy record = *client.Add(i + 1, "friend" + std::to_string(100 + i), {"A"});
    record.richstatus = i % 2 == 0 ? "<b>away</b>" : "";
    client.model->UpdateBuddy(record);
  }
  client.config.SetUserValue("main-buddytree-opened-groups-A", true);
  Attach();
  tree.show();
  Pump(50);
  // Which rows own a view; each must be in view and have a status to show.
  const auto owners = [&] {
    std::set<int> nodes;
    // The first child of the root is group A, the one group these buddies are in.
    for (int node : tree.GetChildren(tree.GetChildren(0).front())) {
      auto* row = dynamic_cast<BuddyItem*>(tree.GetItem(node));
      if (row != nullptr && row->rich_status() != nullptr) {
        EXPECT_TRUE(row->visible()) << row->GetText();
        EXPECT_FALSE(row->GetBuddy()->richstatus.empty()) << row->GetText();
        EXPECT_TRUE(row->rich_status()->isVisible()) << row->GetText();
        nodes.insert(node);
      }
    }
    return nodes;
  };
  const std::set<int> top = owners();
  EXPECT_FALSE(top.empty());
  // Twenty of the forty rows have a status, so fewer than 20 owners shows that rows out of view
  // hold no view.
  EXPECT_LT(top.size(), 20u);

  tree.ScrollTo(tree.GetTotalHeight());
  Pump(50);
  const std::set<int> bottom = owners();
  EXPECT_FALSE(bottom.empty());
  for (int node : bottom) {
    // The tree is 400 pixels high, far less than forty rows need, so the two ends have no row in
    // common.
    EXPECT_EQ(top.count(node), 0u) << "a row at the top is still in view at the bottom";
  }
  // Back where they were: the rows get their views again.
  tree.ScrollTo(0);
  Pump(50);
  EXPECT_EQ(owners(), top);
}

TEST_F(BuddyRowsTest, TheMoreButtonSitsTopRightAndShowsOnlyOnHover) {
  Buddy* ann = client.Add(1, "ann", {"A"});
  client.config.SetUserValue("main-buddytree-opened-groups-A", true);
  Attach();
  tree.show();
  Pump(50);
  BuddyItem* row = Row(ann, "A");
  ASSERT_NE(row->more_button(), nullptr);
  // The button is 16 wide and starts 22 before the right edge, which leaves a gap of 6. It also
  // rises 2 above the row's top.
  EXPECT_EQ(row->more_button()->geometry(),
            QRect(row->rect().right() + 1 - 22, row->rect().top() - 2, 16, 16));
  EXPECT_FALSE(row->more_button()->isVisible());
  QTest::mouseMove(tree.viewport(), row->rect().center());
  Pump(20);
  EXPECT_EQ(tree.hover(), row->node());
  EXPECT_TRUE(row->more_button()->isVisible());
  // Clearing the hover hides the button at once, with no events pumped in between.
  tree.SetHover(-1);
  EXPECT_FALSE(row->more_button()->isVisible());
}

TEST_F(BuddyRowsTest, GroupRowsCountOnlineMembersAndAClickOrDoubleClickTogglesThem) {
  Buddy* ann = client.Add(1, "ann", {"名"});
  client.Add(2, "bob", {"名"});
  client.SetPresence(ann, 5);
  Attach();
  tree.show();
  Pump(50);
  const jwtalk::Group* group = client.model->FindGroup("名");
  auto* row = dynamic_cast<GroupItem*>(tree.FindItem(GroupKey{&group->name}));
  ASSERT_NE(row, nullptr);
  // The text counts online members against the whole group: ann is online, bob is not.
  EXPECT_EQ(row->GetText(), "名  (1/2)");
  tree.Open(row->node());
  EXPECT_FALSE(row->CanSelect());
  EXPECT_EQ(row->GetTip(), "Hide the group");
  // The group's own line does not move when its members fold away below it, so one point serves
  // both clicks.
  const QPoint at = tree.GetLineRect(tree.GetNodeLine(row->node())).center();
  tree.Open(row->node());
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at);
  EXPECT_FALSE(tree.IsOpen(row->node()));
  EXPECT_TRUE(tree.selection().empty());
  // The double click's second press toggles again; no chat starts.
  QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, at);
  // Longer than the 100 ms after which a double click on a buddy opens its chat, so a chat started
  // by mistake would show.
  Pump(150);
  EXPECT_TRUE(client.chats.empty());
}

TEST_F(BuddyRowsTest, SingleGroupClosesTheOtherGroupsWhenOneIsOpened) {
  client.Add(1, "ann", {"A"});
  client.Add(2, "bob", {"B"});
  for (const char* g : {"A", "B"})
    client.config.SetUserValue(std::string("main-buddytree-opened-groups-") + g, true);
  client.config.SetUserValue("buddytree.single-group", true);
  Attach();
  tree.show();
  Pump(50);
  const int b = tree.GetLineNode(3);  // A, ann, B
  // Closed first so that the click is one that opens B, which is what has to close A.
  tree.Close(b);
  tree.SetCursor(b);
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, {},
                    tree.GetLineRect(tree.GetNodeLine(b)).center());
  EXPECT_TRUE(tree.IsOpen(b));
  EXPECT_FALSE(tree.IsOpen(tree.GetLineNode(1)));
}

TEST_F(BuddyRowsTest, ADoubleClickOnABuddyOpensTheChat100msLater) {
  Buddy* ann = client.Add(1, "ann", {"A"});
  client.config.SetUserValue("main-buddytree-opened-groups-A", true);
  Attach();
  tree.show();
  Pump(50);
  BuddyItem* row = Row(ann, "A");
  QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, row->rect().center());
  // Nothing may open within the double click itself; the chat comes with the later pump.
  EXPECT_TRUE(client.chats.empty());
  Pump(150);
  EXPECT_EQ(client.chats, (std::vector<std::string>{"-1@chat.zarn.im"}));
}

}  // namespace
}  // namespace contacts
