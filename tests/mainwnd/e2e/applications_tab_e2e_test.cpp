// The signed-in window's applications tab as a user meets it: the real browser host shows the
// local service's recommended applications, and an application opened from the page goes to
// the user's web browser.

#include "appdata/default_skin.h"
#include "base/service_settings.h"
#include "ctrls/browser_ctrl.h"
#include "fake_main_wnd_client.h"
#include "mainwnd/main_panel.h"
#include "mainwnd/main_window.h"
#include "managed_desktop.h"
#include "support/local_service.h"
#include "support/screenshot.h"
#include "support/wait_until.h"
#include "support/xvfb_server.h"
#include "x11_probe.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>

namespace browser_test {
extern const testing_support::XvfbServer* e2e_xvfb;
}

namespace jwtalk {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kPageGround = 0xF4F7FB;       // the recommendation page's background
constexpr uint32_t kApplicationName = 0x0968CD;  // each application's name on its card

bool Wait(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
  return testing_support::WaitUntilProcessingEvents(done, deadline);
}

// The service's recommendations as the tab's page, and a signed-in user whose main window
// opens on the applications tab; the settings that were in force before.
jwbase::ServiceSettings ShowTheServicesApplications(mainwnd_test::FakeMainWndClient& client,
                                                    const testing_support::LocalService& service) {
  const jwbase::ServiceSettings saved = jwbase::GetServiceSettings();
  jwbase::ServiceSettings settings = saved;
  settings.app_recommend_page = service.Setting("app_recommend_page");
  settings.ca_bundle = service.ca_cert().string();
  jwbase::SetServiceSettings(settings);
  appdata::RegisterDefaultSkinImages();
  (void)client.config.SetUser("1000");
  client.config.SetUserValue("main-tab-index", kApplicationsTab);
  client.state = 1;
  return saved;
}

TEST(ApplicationsTabEndToEnd, ShowsTheRecommendationsAndOpensAnApplicationInTheBrowser) {
  ASSERT_NE(browser_test::e2e_xvfb, nullptr);
  mainwnd_test::FakeMainWndClient client;
  testing_support::LocalService service(client.home.path() / "service",
                                        {.half = testing_support::LocalService::Half::kWebOnly});
  ASSERT_TRUE(service.Start()) << "the local service did not start:\n" << service.ReadOutput();
  const char* asan = std::getenv("ASAN_OPTIONS");
  ::setenv("ASAN_OPTIONS",
           (std::string(asan != nullptr ? asan : "") + ":new_delete_type_mismatch=0:detect_leaks=0")
               .c_str(),
           1);
  const jwbase::ServiceSettings saved = ShowTheServicesApplications(client, service);
  const std::string recommend_page = jwbase::GetServiceSettings().app_recommend_page;

  {
    MainWindow window(client, 0, 0);
    window.OnLogin("1000@chat.zarn.im");
    auto* panel = dynamic_cast<MainPanel*>(window.content());
    ASSERT_NE(panel, nullptr);
    ApplicationsPage& page = panel->applications_page();
    ctrls::BrowserCtrl& browser = page.browser();
    std::vector<std::string> loaded;
    browser.WhenDocumentComplete = [&](const std::string& url) { loaded.push_back(url); };
    std::vector<std::string> opened;
    page.open_web_page = [&](const QString& url) { opened.push_back(url.toStdString()); };
    window.move(40, 20);
    window.show();
    ASSERT_TRUE(Wait([&] { return !loaded.empty(); }, 60s));
    EXPECT_EQ(loaded.front(), recommend_page);

    auto x = browser_test::X11Probe::Open(browser_test::e2e_xvfb->display());
    ASSERT_NE(x, nullptr);
    const QPoint corner = browser.mapToGlobal(QPoint(0, 0));
    const browser_test::X11Probe::Area control{corner.x(), corner.y(), browser.width(),
                                               browser.height()};
    ASSERT_TRUE(Wait([&] { return x->FindColour(control, kPageGround).width > 200; }, 30s));
    browser_test::X11Probe::Area name;
    ASSERT_TRUE(Wait(
        [&] {
          name = x->FindColour(control, kApplicationName);
          return name.width > 10;
        },
        10s));
    x->SavePng((testing_support::ScreenshotFolder() / "mainpanel_applications_en.png").string());

    // The first card's link opens a new window: it goes to the user's browser.
    QProcess::execute(QStringLiteral("xdotool"), {"mousemove", QString::number(name.x + 3),
                                                  QString::number(name.y + 3), "click", "1"});
    ASSERT_TRUE(Wait([&] { return !opened.empty(); }, 30s));
    EXPECT_EQ(opened, std::vector<std::string>{service.web_url() + "apps/photos"});
    window.hide();
  }
  jwbase::SetServiceSettings(saved);
}

// A main window kept on top, as it is by default once a user has signed in: the window manager
// must still stack the page's popup above it, since the popup is transient for it, also after
// the web engine has replaced the popup's X window with its own surface.
TEST(ApplicationsTabEndToEnd, ThePageShowsOverATopMostMainWindow) {
  ASSERT_NE(browser_test::e2e_xvfb, nullptr);
  mainwnd_test::FakeMainWndClient client;
  testing_support::LocalService service(client.home.path() / "service",
                                        {.half = testing_support::LocalService::Half::kWebOnly});
  ASSERT_TRUE(service.Start()) << "the local service did not start:\n" << service.ReadOutput();
  mainwnd_test::ManagedDesktop desktop(*browser_test::e2e_xvfb);
  ASSERT_TRUE(desktop.Ready()) << "openbox did not start";
  browser_test::X11Probe* x = &desktop.x();
  const jwbase::ServiceSettings saved = ShowTheServicesApplications(client, service);
  {
    MainWindow window(client, 0, 0);
    window.OnLogin("1000@chat.zarn.im");
    auto* panel = dynamic_cast<MainPanel*>(window.content());
    ASSERT_NE(panel, nullptr);
    ctrls::BrowserCtrl& browser = panel->applications_page().browser();
    bool loaded = false;
    browser.WhenDocumentComplete = [&](const std::string&) { loaded = true; };
    window.move(40, 20);
    window.show();
    window.SetTopMost(true);
    ASSERT_TRUE(Wait([&] { return loaded; }, 60s));

    const QPoint corner = browser.mapToGlobal(QPoint(0, 0));
    const browser_test::X11Probe::Area control{corner.x(), corner.y(), browser.width(),
                                               browser.height()};
    // The page's ground reaches every edge of the control: nothing lies over it.
    ASSERT_TRUE(Wait([&] { return x->FindColour(control, kPageGround) == control; }, 30s))
        << "the page is hidden";
    EXPECT_EQ(x->PopupAboveOwner(window.winId(), "qxbrowser"), "");
    x->SavePng(
        (testing_support::ScreenshotFolder() / "mainpanel_applications_topmost.png").string());
    window.hide();
  }
  jwbase::SetServiceSettings(saved);
}

}  // namespace
}  // namespace jwtalk
