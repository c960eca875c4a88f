// The main panel over a real contact model and user configuration: the main tabs and their
// stored choice, the tab icons with waiting messages, the buddy categories and their filters,
// the own name and the placement of the parts.

#include "config/config_impl.h"
#include "contacts/buddy_item.h"
#include "contacts/buddy_tree.h"
#include "contacts_test_env.h"
#include "fake_main_wnd_client.h"
#include "mainwnd/main_panel.h"
#include "skin/data_loader.h"
#include "storage/buddy.h"
#include "support/builtin_skin.h"
#include "ui/ui_clock.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

using mainwnd_test::FakeMainWndClient;

// Builds the whole panel on a hand-driven clock, so the delayed filling of the trees happens when
// a test advances the time and not by waiting. Settings, contacts and pending messages are put in
// place first; then MakePanel constructs the panel, which reads them. Changes to pending messages
// made later are announced through the client's signal. The panel is a local of the test and goes
// before the clock, client and contacts it works with.
class MainPanelTest : public ::testing::Test {
 protected:
  MainPanelTest() {
    testing_support::UseBuiltInSkin();  // the tab icons are the skin's pictures
    client.contacts = &contacts;
    (void)client.config.SetUser("1000");
  }
  // The organization tab is the application's setting: no test leaves it on for the next.
  ~MainPanelTest() override { jwbase::AppConfig().SetValue("main.organization", std::string()); }
  // A tree created later, by opening another category, has missed this advance and needs one of
  // its own before its rows are read.
  std::unique_ptr<MainPanel> MakePanel() {
    auto panel = std::make_unique<MainPanel>(client);
    panel->resize(363, 650);
    panel->show();
    clock.Advance(550);  // the trees' first fill
    return panel;
  }
  // The names of a tree's buddy rows, every group open.
  static std::vector<std::string> Names(contacts::BuddyTree* tree) {
    for (int line = tree != nullptr ? tree->GetLineCount() - 1 : 0; line > 0; --line) {
      tree->Open(tree->GetLineNode(line));
    }
    std::vector<std::string> names;
    for (int line = 1; tree != nullptr && line < tree->GetLineCount(); ++line) {
      // Rows that are not buddies, such as groups, fail the cast and are passed over. A buddy
      // shown in two groups is listed twice, so callers can count repeats.
      const auto* row = dynamic_cast<const contacts::BuddyItem*>(tree->GetItem(tree->GetLineNode(line)));
      if (row != nullptr) names.push_back(row->GetBuddy()->GetDisplayName());
    }
    return names;
  }
  // Gives -1 when no tab is current, which matches no tab index.
  static int Current(ctrls::TabsCtrl& tabs) {
    return tabs.current() != nullptr ? tabs.current()->index : -1;
  }

  ui::ManualClock clock{0};
  FakeMainWndClient client;
  contacts::TestClient contacts;
};

TEST_F(MainPanelTest, TheStoredTabIsLimitedToTheTabsThereAndNotWrittenBack) {
  struct Case {
    // Without a value the setting is absent, which is a different case from a stored 0.
    std::optional<int> stored;
    bool organization;
    int tabs, current;
  };
  // The index is held between 0 and the last tab: with three tabs a stored 3 gives 2, with the
  // organization tab present 7 gives 3, and -4 gives 0. With nothing stored the first tab opens.
  const Case cases[] = {{std::nullopt, false, 3, 0}, {1, false, 3, 1}, {3, false, 3, 2},
                        {7, true, 4, 3},             {-4, false, 3, 0}};
  for (const Case& c : cases) {
    // The configuration is shared by the cases, so the previous value is removed first; the case
    // without one would otherwise read it.
    client.config.Remove("main-tab-index");
    if (c.stored) client.config.SetUserValue("main-tab-index", *c.stored);
    // A non-empty address adds the organization tab and an empty one takes it away. It is set
    // before the panel is made, which is when the tabs are counted.
    jwbase::AppConfig().SetValue("main.organization",
                                 std::string(c.organization ? "https://directory.zarn.test" : ""));
    auto panel = MakePanel();
    EXPECT_EQ(panel->main_tabs().GetCount(), c.tabs) << c.stored.value_or(99);
    EXPECT_EQ(Current(panel->main_tabs()), c.current) << c.stored.value_or(99);
    // Opening the panel must neither store a default nor replace an out-of-range value: after the
    // 7 the setting still reads 7, although tab 3 is current. A tab that is missing for now thus
    // does not cost the user the choice.
    EXPECT_EQ(client.config.Has("main-tab-index"), c.stored.has_value());
    if (c.stored) {
      int kept = 0;
      ASSERT_TRUE(client.config.GetUserValue("main-tab-index", kept));
      EXPECT_EQ(kept, *c.stored);
    }
  }
}

TEST_F(MainPanelTest, ChoosingATabStoresItAndWaitingMessagesOpenChatFriends) {
  auto panel = MakePanel();
  ASSERT_EQ(Current(panel->main_tabs()), kFeedsTab);
  client.pending.insert("-7@chat.zarn.im");
  // Inserting into the set tells nobody; the panel learns of the waiting message from this signal.
  client.SignalPendingMessages();
  panel->main_tabs().SetActiveTab(kFriendsTab);
  int stored = -1;
  ASSERT_TRUE(client.config.GetUserValue("main-tab-index", stored));
  EXPECT_EQ(stored, kFriendsTab);
  // The category was not chosen by the test: going to the friends tab while a message waits
  // selects it.
  EXPECT_EQ(Current(panel->category_tabs()), kChatFriends);
  panel->main_tabs().SetActiveTab(kApplicationsTab);
  ASSERT_TRUE(client.config.GetUserValue("main-tab-index", stored));
  EXPECT_EQ(stored, kApplicationsTab);
}

// The icons of the feeds, friends and applications tabs, and the skin pictures of these names.
std::vector<QImage> TabIcons(MainPanel& panel) {
  // Covers the first three tabs, so the result has the same length with and without the
  // organization tab.
  std::vector<QImage> out;
  for (int i = 0; i < 3; ++i) out.push_back(panel.main_tabs().GetTab(i)->image());
  return out;
}

std::vector<QImage> SkinImages(std::vector<const char*> names) {
  std::vector<QImage> out;
  for (const char* name : names) {
    out.push_back(jwbase::GetSkinImage(name).image);
    // A missing picture would come back null and equal a tab's null icon, so the comparison would
    // pass with nothing drawn.
    EXPECT_FALSE(out.back().isNull()) << name;
  }
  return out;
}

TEST_F(MainPanelTest, TabIconsFollowTheCurrentTabAndWaitingMessagesAsTheyChange) {
  auto panel = MakePanel();
  auto icons = [&] { return TabIcons(*panel); };
  auto skin = SkinImages;
  // The expected names end in 2 for the current tab and in 1 for the others. Waiting messages
  // change the friends icon alone, whether or not that tab is current.
  EXPECT_EQ(icons(), skin({"tabico_feed2", "tabico_friends1", "tabico_app1"}));
  client.pending.insert("-7@chat.zarn.im");
  client.SignalPendingMessages();
  EXPECT_EQ(icons(), skin({"tabico_feed2", "tabico_friends_msg1", "tabico_app1"}));
  panel->main_tabs().SetActiveTab(kFriendsTab);
  EXPECT_EQ(icons(), skin({"tabico_feed1", "tabico_friends_msg2", "tabico_app1"}));
  client.pending.clear();
  client.SignalPendingMessages();
  EXPECT_EQ(icons(), skin({"tabico_feed1", "tabico_friends2", "tabico_app1"}));
  panel->main_tabs().SetActiveTab(kApplicationsTab);
  EXPECT_EQ(icons(), skin({"tabico_feed1", "tabico_friends1", "tabico_app2"}));
}

// The organization tab has no icon of its own; the three others must not start blank on it.
TEST_F(MainPanelTest, OnTheOrganizationTabTheOtherTabsShowTheirIcons) {
  jwbase::AppConfig().SetValue("main.organization", std::string("https://directory.zarn.test"));
  // Stored before the panel is made, so the organization tab is current from the start and the
  // icons are set without a tab change.
  client.config.SetUserValue("main-tab-index", kOrganizationTab);
  auto panel = MakePanel();
  ASSERT_EQ(Current(panel->main_tabs()), kOrganizationTab);
  EXPECT_EQ(TabIcons(*panel), SkinImages({"tabico_feed1", "tabico_friends1", "tabico_app1"}));
  client.pending.insert("-7@chat.zarn.im");
  client.SignalPendingMessages();
  EXPECT_EQ(TabIcons(*panel), SkinImages({"tabico_feed1", "tabico_friends_msg1", "tabico_app1"}));

  // Leaving and coming back takes the other route, the tab change: the feeds icon must drop its
  // current look again, and the friends icon must keep the message mark.
  panel->main_tabs().SetActiveTab(kFeedsTab);
  panel->main_tabs().SetActiveTab(kOrganizationTab);
  EXPECT_EQ(TabIcons(*panel), SkinImages({"tabico_feed1", "tabico_friends_msg1", "tabico_app1"}));
}

// The current tab keeps its face under the pointer: without a face for that state the title
// band showed through it, over the top of the tab's icon.
TEST_F(MainPanelTest, TheCurrentTabLooksTheSameUnderThePointer) {
  auto panel = MakePanel();
  for (const int index : {kFeedsTab, kFriendsTab, kApplicationsTab}) {
    panel->main_tabs().SetActiveTab(index);
    ctrls::TabsBase::Tab& tab = *panel->main_tabs().GetTab(index);
    const QImage at_rest = tab.grab().toImage();
    // Sets the hover state by hand, so the test does not depend on where the real pointer is. It
    // is taken back after the second picture so that it does not stay on the tab.
    tab.setAttribute(Qt::WA_UnderMouse, true);
    const QImage under_pointer = tab.grab().toImage();
    tab.setAttribute(Qt::WA_UnderMouse, false);
    EXPECT_EQ(under_pointer, at_rest) << "tab " << index;
  }
}

TEST_F(MainPanelTest, CategoriesFilterTheirBuddiesAndEachTreeIsMadeOnce) {
  Buddy* self = contacts.model->GetSelf();
  ASSERT_NE(self, nullptr);
  contacts.model->AddBuddy(*self, {"Friends"});  // the own record among the friends
  Buddy* anna = contacts.Add(7, "Anna Smith", {"Friends"});
  Buddy* zhang = contacts.Add(8, "张三", {"Friends", "同学"});
  contacts.Add(9, "Offline Olga", {"Friends"});
  // Present in no call to SetPresence, Olga counts as offline and should be missing while offline
  // buddies are hidden.
  contacts.SetPresence(anna, 1);
  contacts.SetPresence(zhang, 2);
  // The own record is made online, so its absence from the lists cannot be put down to the offline
  // filter.
  contacts.SetPresence(contacts.model->FindBuddy(self->jid), 1);
  contacts.model->GetRecentContactsGroup()->AddMember(zhang);
  client.pending.insert(anna->jid.BareJid().Str());
  client.config.SetUserValue("buddytree.show-offline", false);

  auto panel = MakePanel();
  contacts::BuddyTree* friends = panel->category_tree(kMyFriends);
  ASSERT_NE(friends, nullptr);
  EXPECT_EQ(friends->client(), &contacts);
  // Trees are made on first use: after opening, the friends category alone has one.
  for (int category : {kRecentContacts, kOnlineFriends, kChatFriends}) {
    EXPECT_EQ(panel->category_tree(category), nullptr);
  }
  std::vector<std::string> shown = Names(friends);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "Anna Smith"), 1);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "Offline Olga"), 0);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), self->GetDisplayName()), 0);

  // Indexed by category. The first entry is a filler for the category the loop does not visit.
  // Zhang alone is a recent contact, both are online, and Anna alone has a message waiting.
  const std::vector<std::vector<std::string>> expected = {
      {}, {"张三"}, {"Anna Smith", "张三"}, {"Anna Smith"}};
  for (int category : {kRecentContacts, kOnlineFriends, kChatFriends}) {
    panel->category_tabs().SetActiveTab(category);
    clock.Advance(550);
    contacts::BuddyTree* tree = panel->category_tree(category);
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->list_mode());
    std::vector<std::string> names = Names(tree);
    // Sorted because the test is about which buddies are listed, not their order. The comparison
    // is by bytes, which puts the Latin name before the Chinese one.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expected[static_cast<size_t>(category)]) << category;
    // Going away and back must return the same tree, not build a second one.
    panel->category_tabs().SetActiveTab(kMyFriends);
    panel->category_tabs().SetActiveTab(category);
    EXPECT_EQ(panel->category_tree(category), tree);  // made once
  }
  // Each list is handed to the Client once, for the detach at log-out.
  EXPECT_EQ(client.registered_trees.size(), 4U);
}

TEST_F(MainPanelTest, TheOwnNameIsShownBoldWithALeadingBlankAndTitlesTheWindow) {
  Buddy* self = contacts.model->GetSelf();
  ASSERT_NE(self, nullptr);
  self->name = "Zoë 王";
  // Declared before the panel, so the panel is destroyed first and detaches itself; in the other
  // order the window would delete its child and the unique_ptr would delete it again.
  QWidget window;
  auto panel = MakePanel();
  panel->setParent(&window);
  // The name was written straight into the record, without the model announcing it, and the window
  // became the parent only now, so the refresh is asked for explicitly.
  panel->RefreshSelfInfo();
  EXPECT_EQ(panel->name_label().text(), QString::fromUtf8(" Zoë 王"));
  EXPECT_TRUE(panel->name_label().font().bold());
  EXPECT_EQ(panel->name_label().font().pixelSize(), 16);
  EXPECT_EQ(panel->name_label().text_style().normal, QColor(255, 255, 255));
  EXPECT_EQ(window.windowTitle(), QString::fromUtf8("Zoë 王"));
}

TEST_F(MainPanelTest, PartsArePlacedAtTheWindowsSize) {
  auto panel = MakePanel();
  panel->main_tabs().SetActiveTab(kFriendsTab);
  // Leaves a border of one pixel: 1 + 361 is 362 of 363, and 85 + 564 is 649 of 650.
  EXPECT_EQ(panel->main_tabs().geometry(), QRect(1, 85, 361, 564));
  EXPECT_EQ(panel->name_label().geometry(), QRect(58, 42, 185, 20));
  const QRect page = panel->friends_page().rect();
  EXPECT_EQ(panel->friends_page().size(), panel->main_tabs().page_area().size());
  // Ten pixels stay free on both sides. The box ends at 5 + 26 = 31, which is where the category
  // tabs begin, and they take the rest of the page.
  EXPECT_EQ(panel->search_edit().geometry(), QRect(10, 5, page.width() - 20, 26));
  EXPECT_EQ(panel->category_tabs().geometry(), QRect(0, 31, page.width(), page.height() - 31));
  EXPECT_EQ(panel->progress().geometry(), page);
}

}  // namespace
}  // namespace jwtalk
