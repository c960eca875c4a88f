// Pictures of the applications tab for a person to look at, on an X server of its own with a
// window manager and the built-in skin, in English and Chinese: the tab with the local
// service's applications and a hovered row counting down, the tab of an account without
// applications, and the set-time window.

#include "appdata/translation_catalogue.h"
#include "base/service_settings.h"
#include "config/config_impl.h"
#include "fake_main_wnd_client.h"
#include "local_service_web.h"
#include "mainwnd/app_downloader.h"
#include "mainwnd/main_panel.h"
#include "mainwnd/main_window.h"
#include "mainwnd/my_app_tree.h"
#include "mainwnd/set_time_window.h"
#include "social/fb_user_config_info.h"
#include "support/builtin_skin.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <QTest>

#include <gtest/gtest.h>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using mainwnd_test::FakeMainWndClient;

// Saves pictures of the applications tab and the set-time window for each language. The test
// reruns itself on a private X server, starts the web half of the local service, sets its demo
// token and calls ShootApplications once per language with applications and once without.
// ShootApplications sets language, skin and service pages before it builds the window, then waits
// for the downloader before it takes a picture. Settle runs the event loop for its whole 700 ms,
// as its condition is never true, so that pending layout and painting can finish.
void Settle() {
  testing_support::WaitUntilProcessingEvents([] { return false; }, 700ms);
}

// A failed ASSERT leaves only this function, so the test goes on to the next pictures and still
// restores the shared settings at its end.
void ShootApplications(testing_support::LocalService& service, const char* language, int code,
                       const std::string& suffix, bool with_apps) {
  FakeMainWndClient client;
  jwbase::AppConfig().SetValue("main.Language", language);
  appdata::SetCurrentLanguage(code);
  testing_support::UseBuiltInSkin();
  jwbase::ServiceSettings settings = kerv::SettingsOf(service);
  if (!with_apps) {
    settings.app_list_page = service.web_url() + "appcenter/";  // a page without entries
  }
  settings.app_recommend_page = "about:blank";
  jwbase::SetServiceSettings(settings);
  // The callback does nothing, so a link handed to it is dropped.
  AppDownloader downloader([](const std::string&) {});
  downloader.SetUser("-100000", "ticket");
  client.app_downloader = &downloader;
  (void)client.config.SetUser("1000");
  // A per-user value, so it is written after SetUser, and before OnLogin builds the panel that is
  // to start on this tab.
  client.config.SetUserValue("main-tab-index", kApplicationsTab);
  client.state = 1;
  {
    MainWindow window(client, 0, 0);
    window.OnLogin("1000@chat.zarn.im");
    window.move(60, 40);
    window.show();
    auto* panel = dynamic_cast<MainPanel*>(window.content());
    ASSERT_NE(panel, nullptr);
    ApplicationsPage& page = panel->applications_page();
    // With a path that does not exist, no browser host process can start.
    page.browser().SetHostProgramForTesting("/nonexistent/qxbrowser");
    ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
        [&] { return downloader.GetState() == AppDownloader::kReady; }, 30s));
    MyAppTree& tree = *page.app_tree();
    Settle();
    const std::string kind = with_apps ? "" : "empty_";
    if (!with_apps) {
      // The name joins both parts, for example applications_tab_empty_zh_cn.
      ASSERT_TRUE(testing_support::SaveWindowPng(window, "applications_tab_" + kind + suffix));
      window.hide();
      return;
    }
    ASSERT_EQ(tree.rows().size(), 4u);
    MyAppItemCtrl& row = *tree.rows()[1];
    // One hour and 15 minutes without repeat, so the pictured row has a countdown running.
    row.SetTimedStart(true, false, 1, 15);
    const QPoint centre = row.mapToGlobal(QPoint(row.width() / 2, row.height() / 2));
    // The window was moved to 60, 40, so the screen's corner lies outside it.
    ASSERT_TRUE(testing_support::FakePointerMove(0, 0));  // an entry, whatever came before
    ASSERT_TRUE(testing_support::FakePointerMove(centre.x(), centre.y()));
    // The pointer move comes back as an event from the X server, so hover turns true only after
    // events are processed.
    ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return row.hover(); }, 10s));
    Settle();
    ASSERT_TRUE(testing_support::SaveWindowPng(window, "applications_tab_" + suffix));

    QTest::mouseClick(&row.timed_link(), Qt::LeftButton);
    ASSERT_NE(tree.set_time_window(), nullptr);
    Settle();
    ASSERT_TRUE(testing_support::SaveWindowPng(*tree.set_time_window(), "set_time_" + suffix));
    window.hide();
  }
}

TEST(MyAppTreeScreens, ApplicationsTabAndSetTimeWindow) {
  // The outer process only launches the child and reports its result; everything below runs in the
  // child, on its own screen.
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  testing_support::TempDir dir;
  testing_support::LocalService service(dir.path() / "service",
                                        {.half = testing_support::LocalService::Half::kWebOnly});
  ASSERT_TRUE(service.Start()) << service.ReadOutput();
  // Service settings, token and language are process-wide, so they are put back after the last
  // picture.
  const jwbase::ServiceSettings saved = jwbase::GetServiceSettings();
  jwbase::SetServiceSettings(kerv::SettingsOf(service));
  const std::string token = kerv::DemoAccessToken(service);
  ASSERT_FALSE(token.empty());
  kerv::FBUserConfigInfo::Instance().SetAccessToken(token);
  ShootApplications(service, "EN-US", appdata::kLangEnUs, "en", true);
  ShootApplications(service, "ZH-CN", appdata::kLangZhCnUtf8, "zh_cn", true);
  ShootApplications(service, "EN-US", appdata::kLangEnUs, "en", false);
  ShootApplications(service, "ZH-CN", appdata::kLangZhCnUtf8, "zh_cn", false);
  appdata::SetCurrentLanguage(appdata::kLangEnUs);
  kerv::FBUserConfigInfo::Instance().ClearAccessToken();
  jwbase::SetServiceSettings(saved);
}

}  // namespace
}  // namespace jwtalk
