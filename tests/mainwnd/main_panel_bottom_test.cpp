// The main panel's bottom bar and its controls that only a skin places: the two links at the
// bottom edge with the local service's pages behind them, the friend-request count on the bar's
// messages button, the state button's menu of the Client's commands, the friends and messages
// buttons, and a skin that gives a control a place showing it there.

#include "appdata/default_skin.h"
#include "appdata/presence_icons.h"
#include "config/stat_config.h"
#include "contacts_test_env.h"
#include "fake_main_wnd_client.h"
#include "local_service_web.h"
#include "mainwnd/main_panel.h"
#include "skin/bind/skin_items.h"
#include "skin/skin_loading.h"
#include "storage/buddy.h"
#include "storage/data_manager.h"
#include "support/local_service.h"
#include "support/wait_until.h"

#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using mainwnd_test::FakeMainWndClient;

// Checks the panel's lower controls from three sides: where they are placed, which page or command
// they ask the client for, and which usage count they raise. StatCount reads a saved count by its
// id, and the tests compare it before and after a use, so counts left by earlier tests do not
// matter. Controls that the skin gives no place stay hidden, so the tests call their handlers
// directly instead of clicking. The last test fetches the linked pages from a running local
// service.
int64_t StatCount(const char* id) {
  int64_t count = 0;
  (void)jwbase::StatConfig().GetInt64(std::string("stat.") + id, count);
  return count;
}

class MainPanelBottomTest : public ::testing::Test {
 protected:
  MainPanelBottomTest() {
    client.contacts = &contacts;
    (void)client.config.SetUser("1000");
    // Each test starts from the built-in skin, whatever skin the one before it loaded.
    appdata::RegisterDefaultSkinImages();
  }
  std::unique_ptr<MainPanel> MakePanel() {
    auto panel = std::make_unique<MainPanel>(client);
    // The expected positions below are worked out from this size; with a height of 650, a control
    // 20 high and 6 above the bottom edge has its top at 624.
    panel->resize(363, 650);
    panel->show();
    return panel;
  }

  FakeMainWndClient client;
  contacts::TestClient contacts;
};

TEST_F(MainPanelBottomTest, TheLinksSitAtTheBottomAndOpenTheirPages) {
  jwbase::ServiceSettings settings = jwbase::GetServiceSettings();
  auto panel = MakePanel();
  MainPanelBottom& bar = panel->bottom_bar();
  ctrls::LinkText& suggestion = bar.suggestion_link();
  ctrls::LinkText& find = bar.find_friends_link();
  EXPECT_TRUE(suggestion.isVisible());
  EXPECT_TRUE(find.isVisible());
  // At least the bar's widths, wider where the text needs it, never over each other.
  EXPECT_EQ(suggestion.geometry().topLeft(), QPoint(81, 650 - 6 - 20));
  EXPECT_EQ(find.geometry().topLeft(), QPoint(168, 650 - 6 - 20));
  EXPECT_GE(suggestion.width(), 70);
  EXPECT_GE(find.width(), 58);
  // At their least widths the first link covers 81 to 150 and the second starts at 168. A longer
  // text may use up that gap but not go past it.
  EXPECT_LT(suggestion.geometry().right(), find.x());
  // The indent takes room from the label as well, so the text width alone would cut off its end.
  EXPECT_GE(find.width(), find.fontMetrics().horizontalAdvance(find.text()) + find.indent());
  // The tabs' pages end above the bar.
  EXPECT_LT(panel->main_tabs().current()->page->mapTo(panel.get(), QPoint(0, 0)).y() +
                panel->main_tabs().current()->page->height(),
            suggestion.y());

  // Read before the clicks, since the counts are kept outside the panel and need not start at 0.
  const int64_t suggested = StatCount("100125");
  const int64_t found = StatCount("100126");
  QTest::mouseClick(&suggestion, Qt::LeftButton);
  QTest::mouseClick(&find, Qt::LeftButton);
  EXPECT_EQ(client.web_pages, (std::vector<std::string>{settings.friend_suggestion_page,
                                                        settings.people_browse_page}));
  EXPECT_EQ(StatCount("100125"), suggested + 1);
  EXPECT_EQ(StatCount("100126"), found + 1);
}

TEST_F(MainPanelBottomTest, TheFriendRequestCountIsWrittenOnTheMessagesButton) {
  // Set before the panel is made, because the first check is about the count it picks up while
  // being built, without any signal.
  client.buddy_apply_count = 3;
  auto panel = MakePanel();
  MainPanelBottom& bar = panel->bottom_bar();
  ctrls::Button& messages = bar.bar_button(MainPanelBottom::kMessages);
  ctrls::Button& note_pad = bar.bar_button(MainPanelBottom::kNotePad);
  ctrls::Button& share = bar.bar_button(MainPanelBottom::kShareTest);
  EXPECT_EQ(messages.text(), "3") << "the count the Client had when the panel was made";
  // No skin places this button, so it gets a place by hand. The share button is expected 3 pixels
  // after it: right() is 59, and 59 + 1 + 3 = 63.
  note_pad.setGeometry(40, 600, 20, 20);
  struct Step {
    int count;
    const char* text;
    const char* note_pad_key;
  };
  // The key's last digit follows the number of digits in the count: 0 for none, 1 up to 9, 2 up to
  // 99 and 3 above that. The text stops at "99+", and a negative count is shown like one that is
  // too large, not like zero.
  const Step steps[] = {{0, "", "main_bookbtn0"},     {1, "1", "main_bookbtn1"},
                        {9, "9", "main_bookbtn1"},    {10, "10", "main_bookbtn2"},
                        {99, "99", "main_bookbtn2"},  {100, "99+", "main_bookbtn3"},
                        {-1, "99+", "main_bookbtn3"}, {4711, "99+", "main_bookbtn3"}};
  for (const Step& step : steps) {
    client.SignalBuddyApplyCount(step.count);
    EXPECT_EQ(messages.text().toStdString(), step.text) << step.count;
    EXPECT_EQ(skin::GetSkinItemKey(&note_pad), step.note_pad_key) << step.count;
    // The share button must keep its distance after every change of the note pad's look.
    EXPECT_EQ(share.x(), note_pad.geometry().right() + 1 + 3) << step.count;
  }
  // None of the bar's buttons is placed: a skin shows them.
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(bar.bar_button(static_cast<MainPanelBottom::BarButton>(i)).isVisible());
  }
}

TEST_F(MainPanelBottomTest, TheBarButtonsCountTheirUseAndRunTheClientsCommands) {
  auto panel = MakePanel();
  MainPanelBottom& bar = panel->bottom_bar();
  struct Case {
    MainPanelBottom::BarButton button;
    const char* stat;
  };
  const Case cases[] = {{MainPanelBottom::kMessages, "100195"},
                        {MainPanelBottom::kNotePad, "100194"},
                        {MainPanelBottom::kHomePage, "100192"},
                        {MainPanelBottom::kShareTest, "100193"}};
  // Each button has a count of its own, and one use must raise it by exactly one.
  for (const Case& c : cases) {
    const int64_t before = StatCount(c.stat);
    bar.bar_button(c.button).WhenAction();
    EXPECT_EQ(StatCount(c.stat), before + 1) << c.stat;
  }
  // The client's records are compared as whole lists after all four uses, so a button that also
  // ran another one's command would be noticed.
  EXPECT_EQ(client.web_pages,
            std::vector<std::string>{"https://" + jwbase::GetServiceSettings().web_host +
                                     "/messages"});
  EXPECT_EQ(client.commands_run, (std::vector<std::string>{"note pad", "share test"}));
  EXPECT_EQ(client.home_pages, 1);
}

TEST_F(MainPanelBottomTest, TheStateButtonOpensTheClientsCommandsAndTellsTheOwner) {
  auto panel = MakePanel();
  std::vector<bool> notices;
  // The owner hears true when the first menu opens and false when the last one closes, whichever
  // of the panel's two menus that is.
  panel->SetMenuNotification([&](bool open) { notices.push_back(open); });
  StateButton& state = panel->state_button();
  EXPECT_FALSE(state.isVisible());
  EXPECT_EQ(skin::GetSkinItemKey(&state), "main_namestate");
  const Buddy* self = client.GetDataManager()->GetSelf();
  ASSERT_NE(self, nullptr);
  // The picture comes from the user's own presence, so the expected name is derived from the same
  // record and not written out.
  EXPECT_EQ(state.presence_image(), appdata::GetPresenceIconName(self->GetShow(), "jwtalk"));

  state.WhenClick();
  QMenu* menu = state.menu();
  ASSERT_NE(menu, nullptr);
  std::vector<std::string> entries;
  for (QAction* action : menu->actions()) {
    // Separators are written as "-" so that their places are compared along with the entries.
    entries.push_back(action->isSeparator() ? "-" : action->text().toStdString());
  }
  EXPECT_EQ(entries, (std::vector<std::string>{"Status", "-", "-", "Profile", "Account"}));
  EXPECT_EQ(notices, std::vector<bool>{true});
  // The main menu opening beside it is no new first menu; the last to close ends the pause.
  panel->menu_button().OpenMenu();
  EXPECT_EQ(notices, std::vector<bool>{true});
  // The last entry is "Account". Triggering it does not depend on the menu closing, so the menu is
  // hidden separately.
  menu->actions().back()->trigger();
  menu->hide();
  // The main menu is still open, so hiding the state menu must not be reported yet.
  EXPECT_EQ(notices, std::vector<bool>{true});
  panel->menu_button().menu()->close();
  EXPECT_EQ(notices, (std::vector<bool>{true, false}));
  // The state button gives up its menu only once events have been processed, so this waits for it
  // for up to 2 seconds.
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return state.menu() == nullptr; },
                                                         2s));
  EXPECT_EQ(client.commands_run, std::vector<std::string>{"Account"});
}

TEST_F(MainPanelBottomTest, TheFriendsAndMessagesButtonsTurnRedAndOpenTheWebSite) {
  auto panel = MakePanel();
  MainPanelSelf& self = panel->self_area();
  struct Case {
    CountButton* button;
    const char* normal;
    const char* red;
  };
  const Case cases[] = {{&self.friends_button(), "main_friend_btn", "main_friend_red_btn"},
                        {&self.messages_button(), "main_msg_btn", "main_msg_red_btn"}};
  for (const Case& c : cases) {
    EXPECT_FALSE(c.button->isVisible());
    EXPECT_EQ(skin::GetSkinItemKey(c.button), c.normal);
    // A new count turns the button red and using it turns it back. The button remembers the count
    // it was used at, so a second 2 brings no red.
    c.button->OnCount(2);
    EXPECT_EQ(skin::GetSkinItemKey(c.button), c.red);
    c.button->WhenAction();
    EXPECT_EQ(skin::GetSkinItemKey(c.button), c.normal);
    c.button->OnCount(2);
    EXPECT_EQ(skin::GetSkinItemKey(c.button), c.normal) << "the same count was seen";
  }
  const std::string site = "https://" + jwbase::GetServiceSettings().web_host;
  // Both buttons open the site's front page, hence the same address twice.
  EXPECT_EQ(client.web_pages, (std::vector<std::string>{site, site}));
}

TEST_F(MainPanelBottomTest, ASkinThatPlacesAControlShowsItThere) {
  // The bindings connect the skin's entries to the controls, so they are installed before the skin
  // text is loaded and the panel is made.
  skin::InstallSkinBindings();
  ASSERT_TRUE(skin::LoadSkinFromText(
      "main_namestate { Show true\n posx \"left[120,40]\"\n posy \"top[10,16]\" }\n"
      "main_bookbtn0 { Show true\n posx \"left[60,20]\"\n posy \"bottom[6,20]\" }\n",
      {}));
  auto panel = MakePanel();
  EXPECT_TRUE(panel->state_button().isVisible());
  // In "left[120,40]" the first number is the distance from that edge and the second the size: x
  // 120 and width 40, then y 10 and height 16.
  EXPECT_EQ(panel->state_button().geometry(), QRect(120, 10, 40, 16));
  ctrls::Button& note_pad = panel->bottom_bar().bar_button(MainPanelBottom::kNotePad);
  EXPECT_TRUE(note_pad.isVisible());
  // With "bottom[6,20]" the distance counts from the lower edge, so the top is 650 - 6 - 20 = 624.
  EXPECT_EQ(note_pad.geometry(), QRect(60, 650 - 6 - 20, 20, 20));
  // The panel goes first, then the built-in skin is put back, since the loaded skin is shared by
  // the whole program and would otherwise reach later tests.
  panel.reset();
  appdata::RegisterDefaultSkinImages();
}

// The pages behind the links, as the local service serves them to the user's browser.
TEST(MainPanelBottomService, TheLocalServiceServesTheLinksPages) {
  FakeMainWndClient client;
  // The service keeps its files under the client's own home and runs only its web half, which is
  // all these pages need.
  testing_support::LocalService service(client.home.path() / "service",
                                        {.half = testing_support::LocalService::Half::kWebOnly});
  ASSERT_TRUE(service.Start()) << service.ReadOutput();
  kerv::ScopedLocalServiceSettings settings(service);
  // Read after the scoped settings are in place, as only then do the page addresses lead to the
  // local service.
  const jwbase::ServiceSettings now = jwbase::GetServiceSettings();
  struct Page {
    std::string url;
    const char* title;
  };
  for (const Page& page : {Page{now.friend_suggestion_page, "People you may know"},
                           Page{now.people_browse_page, "Find friends"}}) {
    // Stops the test before it could send a request to a public server.
    ASSERT_NE(page.url.find("127.0.0.1"), std::string::npos) << page.url;
    const std::string body = kerv::OffUiThread([&] { return jwbase::GetUrlText(page.url); });
    EXPECT_NE(body.find(page.title), std::string::npos) << page.url << ": " << body;
    // The title alone would also fit a page with an empty list, so at least one list entry is
    // required.
    EXPECT_NE(body.find("<li>"), std::string::npos) << "people listed: " << body;
  }
}

}  // namespace
}  // namespace jwtalk
