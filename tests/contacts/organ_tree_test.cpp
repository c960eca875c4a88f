// The organization tree: how the directory becomes rows, the filter and search, the waiting line,
// the rows' tips, menus, commands and drags, and a sign-on as another account.
#include "contacts/organ_tree.h"

#include "appdata/menu_cmd.h"
#include "base/service_settings.h"
#include "contacts/buddy_tree.h"
#include "contacts/contact_prompts.h"
#include "contacts/info_card_panel.h"
#include "contacts/organ_items.h"
#include "contacts/organization.h"
#include "contacts_test_env.h"
#include "directory_fixture.h"
#include "storage/buddy.h"
#include "storage/message.h"
#include "support/local_service.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace contacts {
namespace {

using directory_fixture::EncryptDirectoryBytes;
using directory_fixture::kTestKeyHex;
using directory_fixture::SampleDirectoryXml;
using directory_fixture::ScopedDirectoryConfig;
using directory_fixture::TestKey;

// The texts of the tree's lines, top to bottom.
std::vector<std::string> Lines(const ItemTree& tree) {
  std::vector<std::string> out;
  for (int line = 1; line < tree.GetLineCount(); ++line) {
    const ItemBase* item = tree.GetItem(tree.GetLineNode(line));
    out.push_back(item != nullptr ? item->GetText() : "?");
  }
  return out;
}

// Finds the first person row showing this name. The cast leaves out sections, and a person in a
// closed section has no line, so tests call OpenDeep before asking for anyone but Boss. The result
// is nullptr when there is no such row, and most callers use it unchecked.
PersonItem* RowOf(const ItemTree& tree, const std::string& name) {
  for (int line = 1; line < tree.GetLineCount(); ++line) {
    auto* row = dynamic_cast<PersonItem*>(tree.GetItem(tree.GetLineNode(line)));
    if (row != nullptr && row->GetText() == name) return row;
  }
  return nullptr;
}

// Gives the node, not the line number, since IsOpen, SetCursor and GetItem take nodes. A section
// must be named with its count and both spaces, as in "Sales  (4)", and the count changes with the
// filter. Without a match the result is -1.
int NodeOf(const ItemTree& tree, const std::string& text) {
  for (int line = 1; line < tree.GetLineCount(); ++line) {
    const ItemBase* item = tree.GetItem(tree.GetLineNode(line));
    if (item != nullptr && item->GetText() == text) return tree.GetLineNode(line);
  }
  return -1;
}

// A signed-in account with the sample directory loaded and a tree on it.
class OrganTreeTest : public ::testing::Test {
 protected:
  // The directory is handed in as a finished 200 answer, so no network is involved. It has to be
  // loaded before tree_.Load(), or the tree would have no persons to make rows from. The name
  // check stops the test early if the answer could not be decrypted or read.
  void SetUp() override {
    client_.organization = &org_;
    client_.SetPresence(client_.model->GetSelf(), 5);
    org_.OnRequestDone(200, EncryptDirectoryBytes(TestKey(), SampleDirectoryXml()));
    ASSERT_EQ(org_.root().name, "Example Co.");
    tree_.resize(260, 400);
    tree_.SetClient(&client_);
    tree_.Load();
  }

  // The order of these members matters: org_ is built on client_, and tree_ uses both after SetUp.
  // Destruction runs backwards, so the tree goes first and the client with its contact model last.
  TestClient client_;
  ScopedDirectoryConfig config_{"https://directory.test/org", kTestKeyHex};
  Organization org_{&client_};
  OrganTree tree_;
};

// The number after a section counts persons at every depth below it: Ann and Bea directly, Cid in
// East and Dan in West make 4 for Sales. Opened fully, the 2 starting lines grow by 4 persons and
// 2 sub-sections to 8.
TEST_F(OrganTreeTest, PersonsComeBeforeSectionsInDocumentOrder) {
  EXPECT_TRUE(tree_.populated());
  EXPECT_EQ(Lines(tree_), (std::vector<std::string>{"Boss", "Sales  (4)"}))
      << "sections start closed; the empty unit has no row";
  tree_.OpenDeep(0, true);
  EXPECT_EQ(Lines(tree_), (std::vector<std::string>{"Boss", "Sales  (4)", "Ann", "Bea", "East  (1)",
                                                    "Cid", "West  (1)", "Dan"}));
  // Every person is a contact of the model now; unknown ones as strangers.
  jwtalk::Buddy* ann = client_.model->GetBuddy("-11@chat.zarn.im");
  // The contact's address is the person's brimlowid, here -11, followed by the chat host. The row
  // must hold the model's own Buddy object, not an equal one, so pointers are compared.
  ASSERT_NE(ann, nullptr);
  EXPECT_EQ(RowOf(tree_, "Ann")->GetBuddy(), ann);
  // The row points at the PersonInfo inside the organization's tree and holds no copy, so the rows
  // depend on that tree staying in place.
  EXPECT_EQ(RowOf(tree_, "Ann")->GetPerson(), &org_.root().units[0].persons[0]);
  EXPECT_TRUE(client_.model->IsStranger(ann));
  EXPECT_EQ(*RowOf(tree_, "Cid")->GetGroupName(), "East");
  // Loading again changes nothing.
  tree_.Load();
  EXPECT_EQ(Lines(tree_).size(), 8u);
}

// The filter is asked about person names only, and a section stays as long as one person below it
// passes. A changed filter or search flag shows once Rebuild runs. With only Cid let through, Boss
// goes, Sales and East each count 1, and West has no row.
TEST_F(OrganTreeTest, TheFilterCountsVisiblePersonsAndASearchOpensEverySection) {
  tree_.filter = [](const std::string& name) { return name != "Dan"; };
  tree_.search_active = false;
  tree_.Rebuild();
  EXPECT_EQ(Lines(tree_), (std::vector<std::string>{"Boss", "Sales  (3)"}))
      << "no search: nothing opens; West lost its only person";
  // The filter stays the same and only the flag changes, so the newly opened sections come from
  // the search flag alone.
  tree_.search_active = true;
  tree_.Rebuild();
  EXPECT_EQ(Lines(tree_),
            (std::vector<std::string>{"Boss", "Sales  (3)", "Ann", "Bea", "East  (1)", "Cid"}));
  tree_.filter = [](const std::string& name) { return name == "Cid"; };
  tree_.Rebuild();
  EXPECT_EQ(Lines(tree_), (std::vector<std::string>{"Sales  (1)", "East  (1)", "Cid"}));
}

// Sections react to the mouse button going up, and their tip names what the next click would do.
// The same node is used throughout, because opening and closing does not renumber it.
TEST_F(OrganTreeTest, SectionsToggleOnClickAndTellTheirState) {
  const int sales = NodeOf(tree_, "Sales  (4)");
  auto* section = dynamic_cast<SectionItem*>(tree_.GetItem(sales));
  ASSERT_NE(section, nullptr);
  EXPECT_FALSE(section->CanSelect());
  EXPECT_EQ(section->GetTip(), "展开该组");
  section->MouseEvent(ItemMouse::kLeftUp, {5, 5}, {});
  EXPECT_TRUE(tree_.IsOpen(sales));
  EXPECT_EQ(tree_.toolTip().toStdString(), "收起该组");
  // A double click is up, double, up: it ends toggled.
  for (ItemMouse event : {ItemMouse::kLeftUp, ItemMouse::kLeftDouble, ItemMouse::kLeftUp}) {
    section->MouseEvent(event, {5, 5}, {});
  }
  // The section was open before the three events. Two plain clicks would cancel out and leave it
  // open, so the double event in between has to be taken into account for it to end closed.
  EXPECT_FALSE(tree_.IsOpen(sales));

  appdata::MenuCmdList menu;
  section->GetMenu(menu);
  EXPECT_EQ(Entries(menu), (std::vector<std::string>{"Show the high defination picture(&H)", "-",
                                                     "Expand all groups", "Hide all groups"}));
  // Both commands act on the whole tree and not just on the clicked section: expanding also opens
  // East and West and gives 8 lines, hiding goes back to Boss and Sales.
  ASSERT_TRUE(Pick(menu, "Expand all groups"));
  EXPECT_EQ(Lines(tree_).size(), 8u);
  ASSERT_TRUE(Pick(menu, "Hide all groups"));
  EXPECT_EQ(Lines(tree_).size(), 2u);
}

// Where the pointer is within a row decides what happens: beside the name the row sets a text tip,
// on the name it clears the tip and schedules the info card. Rows do this only in an active
// window, so the test first waits for the activation, which the window system delivers later
// through events.
TEST_F(OrganTreeTest, HoverShowsTheTipOrSchedulesTheCard) {
  tree_.show();
  tree_.activateWindow();
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return tree_.isActiveWindow(); },
                                                         std::chrono::seconds(5)));
  tree_.OpenDeep(0, true);
  PersonItem* ann = RowOf(tree_, "Ann");
  // Layout has to run first, as it sets text_rect, from which the pointer positions below are
  // worked out.
  ann->Layout();
  const QPoint beside_name(ann->text_rect.right() + 40, ann->text_rect.center().y() + 3);
  ann->MouseEvent(ItemMouse::kMove, beside_name, {});
  EXPECT_EQ(tree_.toolTip().toStdString(), "邮箱:a@x.org 职务:Engineer ")
      << "the empty phone has no part";
  EXPECT_EQ(RowOf(tree_, "Cid")->ToolTipText(), "邮箱:c@x.org 座机:010-2 ");

  const QPoint on_name(ann->text_rect.left() + 6, ann->text_rect.center().y() + 3);
  ann->MouseEvent(ItemMouse::kMove, on_name, {});
  EXPECT_TRUE(tree_.toolTip().isEmpty());
  ASSERT_TRUE(tree_.info_card()->IsScheduled());
  EXPECT_EQ(tree_.info_card()->scheduled_delay_ms(), InfoCardPanel::kShowDelayMs);
  PersonItem* bea = RowOf(tree_, "Bea");
  bea->Layout();
  bea->MouseEvent(ItemMouse::kLeftUp, QPoint(bea->text_rect.left() + 6, on_name.y()), {});
  EXPECT_EQ(tree_.info_card()->scheduled_delay_ms(), 1) << "a click shows it almost at once";

  // With another window active the rows leave the card alone.
  tree_.info_card()->ShowLater(nullptr, 0, 0);
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return !tree_.isActiveWindow(); },
                                                         std::chrono::seconds(5)));
  // The value is read after the other window has become active, so a difference afterwards could
  // only come from the move over Ann's name.
  const int before = tree_.info_card()->scheduled_delay_ms();
  ann->MouseEvent(ItemMouse::kMove, on_name, {});
  EXPECT_EQ(tree_.info_card()->scheduled_delay_ms(), before);
}

// The menu depends on who the person is. The own row offers the profile page in place of a chat,
// and "Add friend" appears for the stranger Ann but neither for the own row nor for a blacklisted
// contact. Bea therefore has to be blacklisted before her menu is built.
TEST_F(OrganTreeTest, MenusOfTheOwnRowAStrangerAndABlacklistedContact) {
  PromptRecorder prompts;
  tree_.OpenDeep(0, true);
  ASSERT_TRUE(client_.model->MoveToBlacklist(RowOf(tree_, "Bea")->GetBuddy()));
  const std::vector<std::string> common = {"Enter Facebook (&I)",
                                           "-",
                                           "Show the high defination picture(&H)",
                                           "Refresh profile photo(&F)",
                                           "View the chat log(&L)",
                                           "Delete the chat log(&L)",
                                           "-"};
  // Builds the expected menu in display order: the first command, the shared block, "Add friend"
  // if asked for, then the mail entry. Ann's menu thus has 1 + 7 + 1 + 1 = 10 entries, the other
  // two have 9.
  auto expect = [&](const char* first, bool add_friend, const char* mail) {
    std::vector<std::string> entries{first};
    entries.insert(entries.end(), common.begin(), common.end());
    if (add_friend) entries.push_back("Add friend(&A)");
    entries.push_back(mail);
    return entries;
  };
  const struct {
    const char* name;
    std::vector<std::string> entries;
  } cases[] = {
      {"Boss", expect("To my profile page(&S)", false, "mailto: boss@x.org")},
      {"Ann", expect("Send instant messages(&S)", true, "mailto: a@x.org")},
      {"Bea", expect("Send instant messages(&S)", false, "mailto: b@x.org")},
  };
  for (const auto& c : cases) {
    appdata::MenuCmdList menu;
    RowOf(tree_, c.name)->GetMenu(menu);
    EXPECT_EQ(Entries(menu), c.entries) << c.name;
  }

  appdata::MenuCmdList menu;
  RowOf(tree_, "Ann")->GetMenu(menu);
  ASSERT_TRUE(Pick(menu, "Add friend(&A)"));
  ASSERT_EQ(client_.rosters.size(), 1u);
  EXPECT_EQ(client_.rosters[0].first, kRosterAskMessage);
  EXPECT_EQ(client_.rosters[0].second.jid, "-11@chat.zarn.im");
  EXPECT_EQ(prompts.messages,
            std::vector<std::string>{"已发送加好友申请。对方同意后你们将相互成为好友。"});
  ASSERT_TRUE(Pick(menu, "mailto: a@x.org"));
  ASSERT_TRUE(Pick(menu, "View the chat log(&L)"));
  EXPECT_EQ(client_.mails, std::vector<std::string>{"mailto:a@x.org"});
  EXPECT_EQ(client_.histories, std::vector<std::string>{"-11@chat.zarn.im"});
  // From the menu the chat opens at once, whereas a double click on the row opens it later,
  // through the event loop.
  ASSERT_TRUE(Pick(menu, "Send instant messages(&S)"));
  EXPECT_EQ(client_.chats, std::vector<std::string>{"-11@chat.zarn.im"});

  appdata::MenuCmdList own;
  RowOf(tree_, "Boss")->GetMenu(own);
  ASSERT_TRUE(Pick(own, "Show the high defination picture(&H)"));
  EXPECT_EQ(RowOf(tree_, "Boss")->GetImageSize(), QSize(50, 50)) << "the friend rows' toggle";
  ASSERT_TRUE(Pick(own, "To my profile page(&S)"));
  // The page address takes the id without its minus sign, so -1000 becomes 1000.
  EXPECT_EQ(client_.pages.back(), "https://www.zarn.test/1000");
}

// An address needs exactly one @ with text on both sides. Blanks, line ends and the characters ?,
// & and # are refused, because in a mailto link they would start header fields or a fragment
// instead of belonging to the address. Refusal gives an empty string. Other characters are
// percent-encoded as UTF-8 bytes, so 张 turns into %E5%BC%A0.
TEST(MailtoTest, OnlyPlainAddressesBecomeMailLinks) {
  const struct {
    const char* email;
    const char* url;
  } cases[] = {
      {"a@x.org", "mailto:a@x.org"},
      {"张三@例子.org", "mailto:%E5%BC%A0%E4%B8%89@%E4%BE%8B%E5%AD%90.org"},
      {"a@x.org?cc=b@y.org", ""},
      {"a@x.org&body=x", ""},
      {"a@x.org#x", ""},
      {"a b@x.org", ""},
      {"a@x.org\n", ""},
      {"noat", ""},
      {"@x.org", ""},
      {"a@", ""},
      {"a@b@c", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MailtoUrl(c.email), c.url) << c.email;
  }
}

// Messages are stored from a full address ending in /pc but looked up without that resource, so
// history belongs to the contact and not to one of its devices. Bea's message is there to show
// that the deletion stops at Ann.
TEST_F(OrganTreeTest, DeletingTheChatLogRemovesThatContactsHistoryOnly) {
  PromptRecorder prompts;
  tree_.OpenDeep(0, true);
  for (const char* jid : {"-11@chat.zarn.im", "-12@chat.zarn.im"}) {
    jwtalk::Message message;
    message.from = net::Jid(std::string(jid) + "/pc");
    message.to = net::Jid("-1000@chat.zarn.im");
    message.body = "hello";
    message.time = 1700000000;
    client_.model->AddHistory(message);
  }
  // Without this check the later "no history" result would also hold if the message had never been
  // stored.
  ASSERT_TRUE(client_.model->HasHistory("-11@chat.zarn.im", jwtalk::Message::kChat));
  appdata::MenuCmdList menu;
  RowOf(tree_, "Ann")->GetMenu(menu);
  ASSERT_TRUE(Pick(menu, "Delete the chat log(&L)"));
  ASSERT_EQ(prompts.questions.size(), 1u);
  EXPECT_EQ(prompts.questions[0], DeleteChatLogQuestion(RowOf(tree_, "Ann")->GetBuddy()));
  EXPECT_FALSE(client_.model->HasHistory("-11@chat.zarn.im", jwtalk::Message::kChat));
  EXPECT_TRUE(client_.model->HasHistory("-12@chat.zarn.im", jwtalk::Message::kChat));
}

TEST_F(OrganTreeTest, DraggingPersonsGivesTheirJidsAndTheFriendTreeRefusesThem) {
  tree_.OpenDeep(0, true);
  BuddyTree friends;
  friends.WhenFilter = [](const jwtalk::Buddy*, const std::string*) { return true; };
  friends.SetClient(&client_);
  Pump(600);  // its first fill

  std::vector<std::pair<std::string, std::string>> dragged;
  // Drop answers 0 for a refusal, so the start value -1 shows whether the drag callback ran at
  // all.
  int refused = -1;
  // This callback takes the place of the real drag loop. CurrentDragList is valid only while it
  // runs, so the list is copied here; after OnDrag returns the pointer is null.
  tree_.WhenRunDrag = [&](QMimeData* data) {
    dragged = *OrganTree::CurrentDragList();
    refused = friends.Drop(1, data, false, false);
  };
  tree_.SelectOne(RowOf(tree_, "Ann")->node(), true);
  tree_.SelectOne(RowOf(tree_, "Cid")->node(), true);
  tree_.OnDrag();
  // The order in which selected persons are listed is left open, so both sides are compared
  // sorted.
  std::sort(dragged.begin(), dragged.end());
  EXPECT_EQ(dragged, (OrganTree::DragList{{"-11@chat.zarn.im", ""}, {"-13@chat.zarn.im", ""}}));
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(OrganTree::CurrentDragList(), nullptr) << "the list lives while the drag lasts";
  EXPECT_EQ(Lines(tree_), (std::vector<std::string>{"Boss", "Sales  (4)"})) << "folded";
  EXPECT_TRUE(tree_.selection().empty());

  // The finished drag folded the tree, so it must be opened again or East would have no line to
  // find. Clearing the list first means it can stay empty only if the callback does not run for a
  // section.
  dragged.clear();
  tree_.OpenDeep(0, true);
  tree_.SetCursor(NodeOf(tree_, "East  (1)"));
  tree_.OnDrag();
  EXPECT_TRUE(dragged.empty()) << "a section in the selection: no drag";
}

// Boss is the signed-in account itself, so the double click leads to the profile page immediately.
// For anyone else the chat starts only after control returns to the event loop, which is why the
// test has to process events before looking for it.
TEST_F(OrganTreeTest, DoubleClickOpensTheProfileOrTheChatLater) {
  PersonItem* boss = RowOf(tree_, "Boss");
  boss->MouseEvent(ItemMouse::kLeftDouble, {5, 5}, {});
  EXPECT_EQ(client_.pages, std::vector<std::string>{"https://www.zarn.test/1000"});
  tree_.OpenDeep(0, true);
  RowOf(tree_, "Ann")->MouseEvent(ItemMouse::kLeftDouble, {5, 5}, {});
  EXPECT_TRUE(client_.chats.empty()) << "not at once";
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return !client_.chats.empty(); },
                                                         std::chrono::seconds(2)));
  EXPECT_EQ(client_.chats, std::vector<std::string>{"-11@chat.zarn.im"});
}

// Detach must come before the contact model is destroyed: it removes the rows and clears the buddy
// pointers in the organization, which would otherwise point to freed contacts. The directory
// itself stays loaded, so the next Load fills the tree without another download and links each
// person to the new model.
TEST_F(OrganTreeTest, AnotherAccountRelinksEveryRow) {
  tree_.OpenDeep(0, true);
  // The first account signs out: its contact model goes.
  tree_.Detach();
  EXPECT_FALSE(tree_.populated());
  EXPECT_EQ(tree_.GetLineCount(), 1);
  EXPECT_EQ(org_.root().units[0].persons[0].buddy, nullptr);
  client_.model.reset();

  TestClient second;
  second.organization = &org_;
  tree_.SetClient(&second);
  tree_.Load();
  tree_.OpenDeep(0, true);
  PersonItem* ann = RowOf(tree_, "Ann");
  ASSERT_NE(ann, nullptr);
  EXPECT_EQ(ann->GetBuddy(), second.model->GetBuddy("-11@chat.zarn.im"));
  appdata::MenuCmdList menu;
  ann->GetMenu(menu);
  EXPECT_FALSE(Entries(menu).empty());
  // The second client is a local variable and ends before the fixture's tree does, so the tree has
  // to let go of it here.
  tree_.Detach();
}

// The sort value follows the contact's current presence without a Rebuild or Load: 1 while
// offline, 0 once online. The lookup by contact fills both pointers, and the unit is the one that
// holds the person directly.
TEST_F(OrganTreeTest, AContactChangeRepaintsItsPersonsRow) {
  tree_.OpenDeep(0, true);
  jwtalk::Buddy* ann = RowOf(tree_, "Ann")->GetBuddy();
  EXPECT_EQ(RowOf(tree_, "Ann")->GetSortValue(), 1) << "offline";
  client_.SetPresence(ann, 5);
  EXPECT_EQ(RowOf(tree_, "Ann")->GetSortValue(), 0);
  PersonInfo* person = nullptr;
  OrganInfo* unit = nullptr;
  ASSERT_TRUE(org_.FindPersonByBuddy(ann, person, unit));
  EXPECT_EQ(person->name, "Ann");
  EXPECT_EQ(unit->name, "Sales");
}

// --- the waiting line while the directory downloads from the local service ---

TEST(OrganTreeServiceTest, TheWaitingLineShowsUntilTheDirectoryArrivesThenOneFill) {
  TestClient client;
  client.own_jid = "-100000@chat.localhost/zarn";
  testing_support::LocalService service(client.dir.path() / "service",
                                        {.half = testing_support::LocalService::Half::kWebOnly});
  ASSERT_TRUE(service.Start());
  // Service settings are shared by the whole process, so they are saved here and put back at the
  // end. The local service has its own certificate authority, which https downloads must be told
  // about. Its certificate and key are read from files, so the service has to be started first.
  const jwbase::ServiceSettings saved = jwbase::GetServiceSettings();
  jwbase::ServiceSettings settings = saved;
  settings.ca_bundle = service.ca_cert().string();
  jwbase::SetServiceSettings(settings);
  std::ifstream key_file(service.state() / "directory-key");
  std::string key_hex;
  std::getline(key_file, key_hex);
  ScopedDirectoryConfig config(service.web_url() + "directory", key_hex);

  Organization org(&client);
  client.organization = &org;
  {
    OrganTree tree;
    tree.resize(260, 600);
    tree.SetClient(&client);
    // Both calls happen before events are processed, so the download cannot finish between them.
    // The second Load must neither add another waiting line nor lead to a second fill later.
    for (int i = 0; i < 2; ++i) {
      tree.Load();  // the page shown twice while the download runs
      EXPECT_EQ(Lines(tree), std::vector<std::string>{OrganTree::kWaitingText}) << i;
    }
    ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return tree.populated(); },
                                                           std::chrono::seconds(20)));
    const std::vector<std::string> lines = Lines(tree);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Demo User");
    // Only the start of the text is compared, so the number of persons in the service's directory
    // may change.
    EXPECT_EQ(lines[1].rfind("Engineering  (", 0), 0u) << lines[1];
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Demo User"), 1) << "one fill";
  }
  jwbase::SetServiceSettings(saved);
}

}  // namespace
}  // namespace contacts
