// Pictures of the settings window for a person to look at, on an X server of their own with
// openbox and the built-in skin loaded as start-up loads it: every page in English and
// Chinese, before log-in and signed in. Under the window manager, "Always on top" applied
// takes the main window off the top at once.

#include "appdata/default_skin.h"
#include "appdata/text_colors_and_menu.h"
#include "appdata/translation_catalogue.h"
#include "config/config_impl.h"
#include "mainwnd/basic_config_panel.h"
#include "mainwnd/main_window.h"
#include "settings_test_env.h"
#include "skin/bind/menu_style.h"
#include "skin/bind/skin_items.h"
#include "support/screenshot.h"
#include "support/wait_until.h"
#include "support/x11_window_state.h"

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using mainwnd_test::SettingsTest;

class ConfigWindowScreens : public SettingsTest {
 protected:
  ConfigWindowScreens() {
    // As the program starts: the bindings, then the skin's pictures and looks.
    skin::InstallSkinBindings();
    skin::InstallMenuStyle();
    appdata::RegisterDefaultSkinImages();
    appdata::ApplyTextColorsAndMenuStyle();
  }
  ~ConfigWindowScreens() override { appdata::SetCurrentLanguage(appdata::kLangEnUs); }

  void ShootEveryPage(const std::string& suffix) {
    const char* names[] = {"general", "sound", "network", "notify"};
    ConfigWindow& window = Open(ConfigWindow::kGeneralPage);
    for (int page = 0; page < 4; ++page) {
      window.ShowPage(page);
      ASSERT_TRUE(testing_support::SaveWindowPng(
          window, std::string("settings_") + names[page] + "_" + suffix));
    }
    window_.reset();
  }
  void ShootInLanguage(const char* key, int code, const std::string& suffix);
};

// Every page before log-in and signed in. Each language in a process of its own: the
// category names are translated once per process, as the language is chosen once at start.
void ConfigWindowScreens::ShootInLanguage(const char* key, int code, const std::string& suffix) {
  jwbase::AppConfig().SetValue("main.Language", key);
  appdata::SetCurrentLanguage(code);
  client_.state = 0;
  ShootEveryPage(suffix + "_offline");
  SignIn();
  client_.config.SetUserValue("main.hot-key", 0x20000 | 0x40000 | 0x10000 | 'K');
  client_.state = 1;
  ShootEveryPage(suffix + "_online");
  // In quiet mode the sound option and the five sound controls are disabled, and look so.
  client_.config.SetUserValue("quiet.enable", true);
  ConfigWindow& window = Open(ConfigWindow::kSoundPage);
  ASSERT_TRUE(testing_support::SaveWindowPng(window, "settings_sound_" + suffix + "_quiet"));
  window_.reset();
}

TEST_F(ConfigWindowScreens, EveryPageInEnglish) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  ShootInLanguage("EN-US", appdata::kLangEnUs, "en");
}

TEST_F(ConfigWindowScreens, EveryPageInChinese) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  ShootInLanguage("ZH-CN", appdata::kLangZhCnUtf8, "zh_cn");
}

// The main window is on top while the user wants it; unticking "Always on top" and applying
// takes it off the top at once, and the window manager is told.
TEST_F(ConfigWindowScreens, AlwaysOnTopOffTakesTheMainWindowOffTheTop) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  SignIn();
  client_.state = 1;
  MainWindow main(client_, 0, 0);
  main.OnLogin("4711@chat.zarn.im");
  main.SetTopMost(client_.config.GetBool("main.top-most"));
  main.show();
  ASSERT_TRUE(testing_support::WaitForNetWmState(main, "_NET_WM_STATE_ABOVE", true));

  ConfigWindow& window = Open(ConfigWindow::kGeneralPage);
  auto& general = PageOf<BasicConfigPanel>(ConfigWindow::kGeneralPage);
  Click(general.top_most());
  Click(window.apply());
  EXPECT_TRUE(testing_support::WaitForNetWmState(main, "_NET_WM_STATE_ABOVE", false));
  EXPECT_FALSE(main.IsTopMost());
  EXPECT_TRUE(main.isVisible());

  Click(general.top_most());
  Click(window.apply());
  EXPECT_TRUE(testing_support::WaitForNetWmState(main, "_NET_WM_STATE_ABOVE", true));
  main.hide();
}

}  // namespace
}  // namespace jwtalk
