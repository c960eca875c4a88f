// The main panel's menu button and main menu over the built-in skin: where the skin places the
// button, the menu the Client fills, its commands, and a press on its frame.

#include "appdata/default_skin.h"
#include "contacts_test_env.h"
#include "fake_main_wnd_client.h"
#include "mainwnd/main_menu.h"
#include "mainwnd/main_panel.h"
#include "skin/bind/skin_items.h"
#include "skin/skin_loading.h"
#include "ui/ui_clock.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace jwtalk {
namespace {

using mainwnd_test::FakeMainWndClient;

// Opens the main menu from the panel's button and follows it until it is deleted. The fixture
// holds the scripted client, its contacts and a hand-driven clock, and MakePanel records in
// notices each time the button reports a menu opening or closing. Closing and deletion are
// separate steps: the button lets go of the menu first, and DeleteLater then carries out the
// deletion, so the tests watch the object through a QPointer.
class MainMenuTest : public ::testing::Test {
 protected:
  MainMenuTest() {
    client.contacts = &contacts;
    (void)client.config.SetUser("1000");
  }
  std::unique_ptr<MainPanel> MakePanel() {
    auto panel = std::make_unique<MainPanel>(client);
    panel->resize(363, 650);
    panel->show();
    clock.Advance(550);
    // The handler writes into the fixture, so a panel must not outlive it; the tests keep theirs
    // in a local variable.
    panel->menu_button().WhenMenu = [this](bool open) { notices.push_back(open); };
    return panel;
  }
  // Objects given to deleteLater() stay alive until their DeferredDelete event is delivered, and
  // processEvents() alone does not deliver it here.
  static void DeleteLater() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  ui::ManualClock clock{0};
  FakeMainWndClient client;
  contacts::TestClient contacts;
  std::vector<bool> notices;
};

TEST_F(MainMenuTest, TheButtonShowsOnlyWhereASkinPlacesIt) {
  ASSERT_TRUE(skin::LoadSkinFromText("Layout {\n}\n", {}));
  // The panel is a temporary that lives to the end of this statement, so it is gone before the
  // next skin is registered.
  EXPECT_FALSE(MakePanel()->menu_button().isVisible());
  appdata::RegisterDefaultSkinImages();
  auto panel = MakePanel();
  EXPECT_TRUE(panel->menu_button().isVisible());
  // The button is 29 high and ends 4 above the panel's bottom edge, so its top is at 617.
  EXPECT_EQ(panel->menu_button().geometry(), QRect(8, 650 - 4 - 29, 47, 29));
}

TEST_F(MainMenuTest, TheClientFillsAMenuBelowTheButtonThatGoesOnceAChoiceIsMade) {
  appdata::RegisterDefaultSkinImages();
  auto panel = MakePanel();
  MainMenuButton& button = panel->menu_button();
  QTest::mouseClick(&button, Qt::LeftButton);
  // Turns null when the menu is deleted, which makes the checks after DeleteLater possible.
  QPointer<MainMenu> menu = button.menu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(client.main_menus_built, 1);
  EXPECT_EQ(notices, std::vector<bool>{true});
  // The menu starts 9 left of the button and 8 below it.
  EXPECT_EQ(menu->pos(), button.mapToGlobal(QPoint(-9, button.height() + 8)));
  EXPECT_EQ(skin::GetSkinItemKey(menu), "main_menu");
  // A second press while it is open opens no second menu.
  button.OpenMenu();
  EXPECT_EQ(client.main_menus_built, 1);

  const QList<QAction*> actions = menu->actions();
  ASSERT_EQ(actions.size(), 4);
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(actions[0]).center());
  EXPECT_EQ(client.commands_run, std::vector<std::string>{"Settings"});
  EXPECT_EQ(notices, (std::vector<bool>{true, false}));
  // The button has already forgotten the menu, although the object itself still waits for its
  // deletion.
  EXPECT_EQ(button.menu(), nullptr);
  DeleteLater();
  EXPECT_TRUE(menu.isNull());
  // The pointer is null by now, and a null item has an empty key.
  EXPECT_EQ(skin::GetSkinItemKey(menu.data()), "");
}

TEST_F(MainMenuTest, APressOnTheFrameClosesTheMenuOnTheNextPass) {
  appdata::RegisterDefaultSkinImages();
  auto panel = MakePanel();
  panel->menu_button().OpenMenu();
  QPointer<MainMenu> menu = panel->menu_button().menu();
  ASSERT_NE(menu, nullptr);
  // The skin's frame around the items.
  const QPoint frame(2, 2);
  ASSERT_EQ(menu->actionAt(frame), nullptr);
  QTest::mousePress(menu, Qt::LeftButton, {}, frame);
  // The press itself must leave the menu open; it closes only when the events are processed.
  EXPECT_TRUE(menu->isVisible());
  QCoreApplication::processEvents();
  EXPECT_FALSE(menu->isVisible());
  EXPECT_TRUE(client.commands_run.empty());
  EXPECT_EQ(notices, (std::vector<bool>{true, false}));
  DeleteLater();
  EXPECT_TRUE(menu.isNull());
}

TEST_F(MainMenuTest, APanelGoingWithItsMenuOpenTakesTheMenuAlong) {
  auto panel = MakePanel();
  panel->menu_button().OpenMenu();
  QPointer<MainMenu> menu = panel->menu_button().menu();
  ASSERT_NE(menu, nullptr);
  panel.reset();
  // No DeleteLater here: the menu must be gone as soon as the panel is.
  EXPECT_TRUE(menu.isNull());
}

}  // namespace
}  // namespace jwtalk
