// Pictures of the main menu for a person to look at, on an X server of its own: opened from
// the main panel's menu button with the built-in skin in English and Chinese, and in a frame
// with a soft edge with and without a compositor. Auto-hide pauses while the menu is open.

#include "appdata/default_skin.h"
#include "appdata/text_colors_and_menu.h"
#include "appdata/translation_catalogue.h"
#include "config/config_impl.h"
#include "contacts_test_env.h"
#include "ctrls/compositor.h"
#include "fake_main_wnd_client.h"
#include "mainwnd/main_menu.h"
#include "mainwnd/main_panel.h"
#include "mainwnd/main_window.h"
#include "skin/bind/menu_style.h"
#include "skin/bind/skin_items.h"
#include "storage/buddy.h"
#include "support/screenshot.h"
#include "support/wait_until.h"

#include <QPainter>
#include <QScreen>

#include <algorithm>

#include <gtest/gtest.h>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using mainwnd_test::FakeMainWndClient;

void Settle() {
  testing_support::WaitUntilProcessingEvents([] { return false; }, 700ms);
}

// The screen under the window and the menu below its button.
bool SaveScreenPng(const QWidget& window, const QWidget& menu, const std::string& name) {
  const QRect area = window.frameGeometry().united(menu.geometry()).adjusted(-12, -12, 12, 12);
  return testing_support::SavePng(
      window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage(),
      name);
}

// A frame picture whose grey levels fade from white inside to nothing over 10 pixels.
ui::SpotImage SoftEdgePicture() {
  QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      const int ring = std::min({x, y, 39 - x, 39 - y});
      const int grey = ring >= 10 ? 250 : 25 * ring;
      image.setPixel(x, y, qRgba(grey, grey, grey, 255));
    }
  }
  return {image, QPoint(12, 12), QPoint(0, 0)};
}

struct Shot {
  FakeMainWndClient client;
  contacts::TestClient contacts;
  std::unique_ptr<MainWindow> window;
  MainPanel* panel = nullptr;

  explicit Shot(bool auto_hide) {
    client.contacts = &contacts;
    // As the program starts: the bindings, then the menus' skinned style.
    skin::InstallSkinBindings();
    skin::InstallMenuStyle();
    appdata::RegisterDefaultSkinImages();
    appdata::ApplyTextColorsAndMenuStyle();  // the skin's menu looks
    contacts.model->GetSelf()->name = "Alexandra Wu";
    int id = 7;
    for (const char* name : {"Anna Smith", "张三", "Bob Miller"}) {
      contacts.SetPresence(contacts.Add(id++, name, {"Colleagues"}), 1);
    }
    (void)client.config.SetUser("1000");
    client.config.SetUserValue("main-tab-index", kFriendsTab);
    client.config.SetUserValue("main.auto-hide", auto_hide);
    client.state = 1;
    window = std::make_unique<MainWindow>(client, 0, 0);
    window->OnLogin("1000@chat.zarn.im");
    window->move(40, 40);
    window->show();
    panel = dynamic_cast<MainPanel*>(window->content());
    Settle();
  }
};

void ShootBuiltInMenu(const char* language, int code, const std::string& suffix) {
  jwbase::AppConfig().SetValue("main.Language", language);
  appdata::SetCurrentLanguage(code);
  {
    Shot shot(false);
    ASSERT_NE(shot.panel, nullptr);
    ASSERT_TRUE(shot.panel->menu_button().isVisible());
    shot.panel->menu_button().OpenMenu();
    MainMenu* menu = shot.panel->menu_button().menu();
    ASSERT_NE(menu, nullptr);
    Settle();
    EXPECT_TRUE(menu->isVisible());
    // Auto-hide was off and stays off after the menu.
    EXPECT_FALSE(shot.window->auto_hide().auto_hide());
    ASSERT_TRUE(SaveScreenPng(*shot.window, *menu, "mainmenu_builtin_" + suffix));
    menu->hide();
    EXPECT_FALSE(shot.window->auto_hide().auto_hide());
    shot.window->hide();
  }
  appdata::SetCurrentLanguage(appdata::kLangEnUs);
}

TEST(MainMenuScreens, BuiltInSkin) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({}));
    return;
  }
  ShootBuiltInMenu("EN-US", appdata::kLangEnUs, "en");
  ShootBuiltInMenu("ZH-CN", appdata::kLangZhCnUtf8, "zh_cn");
}

TEST(MainMenuScreens, AutoHidePausesWhileTheMenuIsOpen) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  Shot shot(true);
  ASSERT_NE(shot.panel, nullptr);
  ASSERT_TRUE(shot.window->auto_hide().auto_hide());
  shot.panel->menu_button().OpenMenu();
  ASSERT_NE(shot.panel->menu_button().menu(), nullptr);
  EXPECT_FALSE(shot.window->auto_hide().auto_hide());
  shot.panel->menu_button().menu()->hide();
  EXPECT_TRUE(shot.window->auto_hide().auto_hide());
  shot.window->hide();
}

void ShootSoftEdgedMenu(const std::string& name) {
  Shot shot(false);
  ASSERT_NE(shot.panel, nullptr);
  ctrls::NcCtrlBase::Style style = ctrls::NcCtrlBase::Style::StyleDefault();
  style.has_nc = false;
  style.can_drag = false;
  style.shadow = 3;
  style.bg = ui::Look(SoftEdgePicture());
  style.borders = QRect(QPoint(10, 10), QPoint(10, 10));
  style.title_height = 0;
  shot.panel->menu_button().OpenMenu();
  MainMenu* menu = shot.panel->menu_button().menu();
  ASSERT_NE(menu, nullptr);
  menu->setContentsMargins(10, 10, 10, 10);
  menu->SetStyle(&style);
  Settle();
  EXPECT_EQ(menu->shadow_layer_count(), ctrls::CompositorActive() ? 3 : 0);
  ASSERT_TRUE(SaveScreenPng(*shot.window, *menu, name));
  menu->hide();
  shot.window->hide();
}

TEST(MainMenuScreens, SoftEdgeWithoutACompositor) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({}));
    return;
  }
  ShootSoftEdgedMenu("mainmenu_soft_edge_plain");
}

TEST(MainMenuScreens, SoftEdgeUnderACompositor) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.compositor = true}));
    return;
  }
  ShootSoftEdgedMenu("mainmenu_soft_edge_compositor");
}

}  // namespace
}  // namespace jwtalk
