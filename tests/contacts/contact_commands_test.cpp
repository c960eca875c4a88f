/*
 * Checks what the menus of buddy and group rows offer, what their commands send to the client and
 * how the group name editor behaves. The fixture builds a tree with friends, a stranger, a
 * blacklisted buddy and an empty group, while a recorder takes the questions and messages and
 * supplies the answers. Commands are run either directly on a buddy handle or through menu
 * entries, then compared with the requests the test client has recorded. The language is global
 * state, so the fixture sets it back after each test.
 */
#include "appdata/translation_catalogue.h"
#include "contacts/buddy_item.h"
#include "contacts/buddy_operations.h"
#include "contacts/buddy_tree.h"
#include "contacts/contact_groups.h"
#include "contacts/contact_prompts.h"
#include "contacts/group_item.h"
#include "contacts/group_name_edit.h"
#include "contacts_test_env.h"
#include "ctrls/button.h"
#include "storage/buddy.h"
#include "storage/group.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace contacts {
namespace {

using jwtalk::Buddy;

class ContactCommandsTest : public ::testing::Test {
 protected:
  ContactCommandsTest() {
    tree.resize(260, 400);
    tree.WhenFilter = [](const Buddy*, const std::string*) { return true; };
    ann = client.Add(1, "ann", {"A"});
    bob = client.Add(2, "bob", {"A", "B"});
    // No buddy is ever put in it at the start, so it serves both as a target for moves and as a
    // group that may be deleted.
    client.model->AddGroup("Empty");
    for (const char* g : {"A", "B"}) {
      client.config.SetUserValue(std::string("main-buddytree-opened-groups-") + g, true);
    }
    tree.SetClient(&client);
    Pump(550);
    // Strangers and the blacklist are made after the fill, so their rows come through the model's
    // changes and need the second wait.
    stranger = client.model->GetOrAddStranger("-4@chat.zarn.im");
    black = client.Add(5, "bill", {});
    client.model->MoveToBlacklist(black);
    Pump(150);
  }
  // Done here and not in the test that switches to Chinese, so that it also happens when an
  // assertion ends that test early.
  ~ContactCommandsTest() override { appdata::SetCurrentLanguage(appdata::kLangEnUs); }

  BuddyItem* Row(Buddy* buddy, const std::string& group) {
    const jwtalk::Group* g = client.model->FindGroup(group);
    // Null when the model has no such group or the tree has no row for the buddy in it.
    return dynamic_cast<BuddyItem*>(g ? tree.FindItem(BuddyKey{buddy, &g->name}) : nullptr);
  }
  GroupItem* GroupRow(const std::string& name) {
    const jwtalk::Group* g = client.model->FindGroup(name);
    return dynamic_cast<GroupItem*>(g ? tree.FindItem(GroupKey{&g->name}) : nullptr);
  }
  std::vector<std::string> MenuOf(ItemBase& row) {
    appdata::MenuCmdList list;
    row.GetMenu(list);
    return Entries(list);
  }
  std::vector<std::string> MoreOf(BuddyItem& row) {
    appdata::MenuCmdList list;
    row.BuildOperationMenu(list);
    return Entries(list);
  }

  TestClient client;
  // Collects what would be asked or told, so a test can compare the texts and choose the answer.
  PromptRecorder prompts;
  BuddyTree tree;
  Buddy *ann, *bob, *stranger, *black;
};

TEST_F(ContactCommandsTest, TheEntriesOfEachKindOfRow) {
  const std::vector<std::string> buddy_menu = {"Send instant messages(&S)", "Enter Facebook (&I)",
                                               "-", "Show the high defination picture(&H)",
                                               "Refresh profile photo(&F)"};
  EXPECT_EQ(MenuOf(*Row(ann, "A")), buddy_menu);
  EXPECT_EQ(MoreOf(*Row(ann, "A")),
            (std::vector<std::string>{"Send instant messages(&S)", "View newsfeed"}));
  // A stranger is offered friendship where a friend gets the newsfeed, and a blacklisted buddy
  // gets no entries at all.
  EXPECT_EQ(MoreOf(*Row(stranger, jwtalk::kStrangersGroup)),
            (std::vector<std::string>{"Send instant messages(&S)", "Add friend(&A)"}));
  EXPECT_TRUE(MoreOf(*Row(black, jwtalk::kBlacklistGroup)).empty());

  const std::vector<std::string> group_head = {"Show the high defination picture(&H)",
                                               "-",
                                               "Expand all groups",
                                               "Hide all groups",
                                               "-",
                                               "Add group(&C)"};
  // The groups share the same head and differ in the tail: an ordinary one can be renamed and
  // deleted, strangers can be emptied, and the blacklist adds nothing.
  auto ordinary = group_head;
  ordinary.insert(ordinary.end(), {"Rename(&R)", "Delete group(&D)"});
  EXPECT_EQ(MenuOf(*GroupRow("A")), ordinary);
  auto strangers = group_head;
  strangers.push_back("Empty list(&C)");
  EXPECT_EQ(MenuOf(*GroupRow(jwtalk::kStrangersGroup)), strangers);
  EXPECT_EQ(MenuOf(*GroupRow(jwtalk::kBlacklistGroup)), group_head);

  // Several rows: only the shared commands, and the head-size entry is checked at 50.
  client.config.SetUserValue("buddytree.headsize", std::string("50"));
  // The rows lie in different groups, which the shared menu must allow. The true keeps the earlier
  // row selected.
  tree.SelectOne(Row(ann, "A")->node(), true);
  tree.SelectOne(Row(bob, "B")->node(), true);
  appdata::MenuCmdList list;
  tree.GetSelectionMenu(list);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"-", "[x]Show the high defination picture(&H)",
                                                     "Refresh profile photo(&F)", "-",
                                                     "Only show online friends(&O)"}));
  ASSERT_TRUE(Pick(list, "Refresh profile photo(&F)"));
  // One request for each selected buddy.
  EXPECT_EQ(client.vcards.size(), 2u);
  ASSERT_TRUE(Pick(list, "Show the high defination picture(&H)"));
  // The entry is a switch: checked at 50, picking it goes back to 30.
  EXPECT_EQ(client.config.GetString("buddytree.headsize"), "30");
}

TEST_F(ContactCommandsTest, QuestionsInEnglishAndChineseEscapeTheName) {
  // These buddies are not in the model; the question needs no more than the name.
  Buddy named(net::Jid("-7@chat.zarn.im"));
  named.name = "张三";
  Buddy marked(net::Jid("-8@chat.zarn.im"));
  marked.name = "a[b]`c\x01";
  EXPECT_EQ(BlacklistQuestion(&named), "Do you want put “张三” in black list?");
  // Brackets and backticks each get a backtick in front, so they are not read as markup, and the
  // control character is dropped.
  EXPECT_EQ(BlacklistQuestion(&marked), "Do you want put “a`[b`]``c” in black list?");
  // Null stands for several contacts and gives the wording without a name.
  EXPECT_EQ(UnfriendQuestion(nullptr), "Do you want with  these contacts be unfriend?");
  appdata::SetCurrentLanguage(appdata::kLangZhCnUtf8);
  EXPECT_EQ(BlacklistQuestion(&named), "您要将“张三”加入黑名单吗？");
}

TEST_F(ContactCommandsTest, TheRequestsEachCommandSends) {
  // The requests are only recorded and bob stays in A and B, so each case can start from those two
  // groups.
  const struct {
    const char* what;
    std::function<void()> run;
    std::vector<std::pair<int, RosterRequest>> rosters;
  } cases[] = {
      {"add friend",
       [&] { BuddyHandle(&client, *stranger, nullptr).Run(AddFriend); },
       {{21, {"-4@chat.zarn.im", "", {}, 3}}}},
      {"unfriend",
       [&] { BuddyHandle(&client, *ann, nullptr).Run(Unfriend); },
       {{19, {"-1@chat.zarn.im", "", {}, 2}}}},
      {"move A to B",
       [&] {
         // The handle carries the group the row is in, which a move has to leave: A goes, B stays
         // and Empty is added.
         BuddyHandle(&client, *bob, &client.model->FindGroup("A")->name)
             .Run([](const BuddyTarget& t) { CopyOrMoveToGroup(t, "Empty", false); });
       },
       {{19, {"-2@chat.zarn.im", "bob", {"B", "Empty"}, 1}}}},
      {"copy",
       [&] {
         // With copy set nothing is left, so A, B and Empty are all sent.
         BuddyHandle(&client, *bob, &client.model->FindGroup("A")->name)
             .Run([](const BuddyTarget& t) { CopyOrMoveToGroup(t, "Empty", true); });
       },
       {{19, {"-2@chat.zarn.im", "bob", {"A", "B", "Empty"}, 1}}}},
      {"remove from a group",
       [&] { Row(bob, "B")->Delete(); },
       {{19, {"-2@chat.zarn.im", "bob", {"A"}, 1}}}},
      {"move onto its own group",
       [&] {
         // Source and target are the same, so no request is sent.
         BuddyHandle(&client, *bob, &client.model->FindGroup("A")->name)
             .Run([](const BuddyTarget& t) { CopyOrMoveToGroup(t, "A", false); });
       },
       {}},
  };
  for (const auto& c : cases) {
    client.rosters.clear();
    c.run();
    EXPECT_EQ(client.rosters, c.rosters) << c.what;
  }
  client.blacklists.clear();
  BuddyHandle(&client, *ann, nullptr).Run(MoveToBlacklist);
  ASSERT_EQ(client.blacklists.size(), 1u);
  // The message carries the whole blacklist, not just the new entry, so bill, who was on it
  // before, is there too.
  EXPECT_EQ(client.blacklists[0], (std::vector<std::string>{"-1@chat.zarn.im", "-5@chat.zarn.im"}));
  // The model changes at once, without waiting for a reply.
  EXPECT_TRUE(client.model->IsBlacklisted(ann));

  appdata::MenuCmdList more;
  Row(stranger, jwtalk::kStrangersGroup)->BuildOperationMenu(more);
  client.rosters.clear();
  ASSERT_TRUE(Pick(more, "Add friend(&A)"));
  EXPECT_EQ(client.rosters.size(), 1u);
  // The messages were not cleared since the start, so the single entry also shows that running
  // AddFriend directly, as in the first case, tells the user nothing.
  EXPECT_EQ(prompts.messages,
            (std::vector<std::string>{
                "Friend request was sent. You will be friends if he/she accpets."}));
}

TEST_F(ContactCommandsTest, ACommandWhoseBuddyWentDuringItsQuestionDoesNothing) {
  appdata::MenuCmdList more;
  // The entries are built while the buddy is still a stranger, so the command has to check again
  // after its question.
  Row(stranger, jwtalk::kStrangersGroup)->BuildOperationMenu(more);
  // The roster push that comes while the question is open befriends the stranger and drops
  // the row; then the buddy leaves the model.
  prompts.answer = [&](const std::string&) {
    client.model->MoveToDefaultGroup(stranger);
    client.model->SetBuddyGroups(stranger, {"A"});
    // The answer is yes, so a request can be held back only by that second check.
    return true;
  };
  client.rosters.clear();
  Pick(more, "Add friend(&A)");
  EXPECT_TRUE(client.rosters.empty());  // the row's group is no longer the buddy's
}

TEST_F(ContactCommandsTest, DeletingAGroupOnlyWhenEmpty) {
  client.model->AddGroup("say \x01[hi]");
  // With ann in it the group is not empty, so deleting it must be refused.
  client.model->SetBuddyGroups(ann, {"A", "say \x01[hi]"});
  Pump(150);
  GroupRow("say \x01[hi]")->Delete();
  // The control character is dropped from the name and the brackets stay, while the marks at both
  // ends belong to the message.
  EXPECT_EQ(prompts.messages,
            (std::vector<std::string>{
                "\1Group\"say [hi]\" is not an empty group, you can not delete it\1"}));
  GroupRow("Empty")->Delete();
  EXPECT_EQ(client.model->FindGroup("Empty"), nullptr);
  // The row is gone at once, with no pump in between.
  EXPECT_EQ(GroupRow("Empty"), nullptr);
}

TEST_F(ContactCommandsTest, TheGroupEditorGrowsClosesAndRefusesBadNames) {
  tree.show();
  GroupItem* row = GroupRow("A");
  row->BeginCreate();
  GroupNameEdit* edit = row->name_edit();
  ASSERT_NE(edit, nullptr);
  // The editor opens smaller and grows to its full size, so its geometry is only compared after
  // the pump.
  EXPECT_LT(edit->width(), 200);
  Pump(600);
  EXPECT_EQ(edit->size(), QSize(200, 90));
  const QRect top = tree.window()->frameGeometry();
  // Centred on the frame of the tree's window: a frame 260 wide at x 100 puts the editor at 100 +
  // 30 = 130.
  EXPECT_EQ(edit->pos(),
            QPoint(top.left() + (top.width() - 200) / 2, top.top() + (top.height() - 90) / 2));
  // The field leaves 10 on either side of the 200. The buttons are 45 wide with 10 between them,
  // and the second ends at 190.
  EXPECT_EQ(edit->field().geometry(), QRect(10, 34, 180, 22));
  EXPECT_EQ(edit->ok_button().geometry(), QRect(90, 60, 45, 20));
  EXPECT_EQ(edit->cancel_button().geometry(), QRect(145, 60, 45, 20));

  // Names are trimmed and then cut to 32 characters. The emoji is the 32nd and is kept whole,
  // although it takes four bytes in UTF-8 and two units in a QString, so neither of those can be
  // what is counted.
  const struct {
    std::string typed;
    std::string message;  // empty: created
    std::string created;
  } cases[] = {
      {"  New  ", "", "New"},
      {"   ", "Failed to rename the group, a blank name is not acceptable!", ""},
      {jwtalk::kMyFriendsGroup, "Failed to rename the group, the name you entered can't be used!",
       ""},
      {jwtalk::kBlacklistGroup, "Failed to rename the group, the name you entered can't be used!",
       ""},
      {"B", "Failed to rename the group, a group with the same name is already existed!", ""},
      {std::string(40, 'x'), "", std::string(32, 'x')},
      {std::string(31, 'y') + "\xF0\x9F\x98\x80" + "zz", "",
       std::string(31, 'y') + "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    prompts.messages.clear();
    // The row is looked up again each time, as the case before may have added a group to the tree.
    GroupRow("A")->BeginCreate();
    GroupNameEdit* e = GroupRow("A")->name_edit();
    e->field().setText(QString::fromStdString(c.typed));
    QTest::keyClick(&e->field(), Qt::Key_Return);
    // The editor closes on Return even when the name is refused, so the user has to start again.
    EXPECT_EQ(GroupRow("A")->name_edit(), nullptr) << c.typed;
    if (c.message.empty()) {
      EXPECT_TRUE(prompts.messages.empty()) << c.typed;
      EXPECT_NE(client.model->FindGroup(c.created), nullptr) << c.typed;
    } else {
      EXPECT_EQ(prompts.messages, (std::vector<std::string>{c.message})) << c.typed;
    }
  }
  EXPECT_EQ(CutGroupName(std::string(31, 'y') + "\xF0\x9F\x98\x80" + "zz", 32),
            std::string(31, 'y') + "\xF0\x9F\x98\x80");

  // Rename: the same name after trimming does nothing; another goes to the client.
  GroupRow("B")->OnRenameAccepted(" B ");
  GroupRow("B")->OnRenameAccepted("C");
  // Only the second call is recorded, since " B " trims to the present name.
  EXPECT_EQ(client.renames, (std::vector<std::pair<std::string, std::string>>{{"B", "C"}}));
}

TEST_F(ContactCommandsTest, TheGroupEditorClosesSoonAfterItLosesActivation) {
  tree.show();
  GroupRow("A")->BeginRename();
  GroupNameEdit* edit = GroupRow("A")->name_edit();
  ASSERT_NE(edit, nullptr);
  // Renaming starts from the present name.
  EXPECT_EQ(edit->field().text(), "A");
  Pump(300);
  QWidget other;
  other.show();
  other.activateWindow();
  edit->hide();  // what losing activation does to a popup
  // The editor closes by itself a little after it is hidden, so the pointer must not be used from
  // here on. The check asks the row instead.
  Pump(250);
  EXPECT_EQ(GroupRow("A")->name_edit(), nullptr);
}

}  // namespace
}  // namespace contacts
