// A new user signs on through the main window's log-in panel: the service's dialog in the real
// browser host, the three pages clicked through, the token exchanged and the profile loaded,
// until the Client is asked to start the demo user's chat log-in.

#include "base/service_settings.h"
#include "ctrls/browser_ctrl.h"
#include "fake_main_wnd_client.h"
#include "mainwnd/login_panel.h"
#include "mainwnd/main_window.h"
#include "managed_desktop.h"
#include "skin/bind/skin_items.h"
#include "storage/jid_convert.h"
#include "support/builtin_skin.h"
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
using Area = browser_test::X11Probe::Area;

constexpr uint32_t kPrimaryButton = 0x4267B2;  // "Log in" and "Allow"
constexpr uint32_t kPictureGround = 0xF0F2F5;  // around the blocks of a person's picture
constexpr uint32_t kDialogBar = 0x3B5998;      // the bar across the dialog's top
constexpr uint32_t kDialogGround = 0xE9EBEE;   // the dialog's page around its card

void Click(const QPoint& at) {
  QProcess::execute(QStringLiteral("xdotool"),
                    {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

bool Wait(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
  return testing_support::WaitUntilProcessingEvents(done, deadline);
}

// Each page the control completes goes into `pages`, before the panel reads it.
void RecordPages(ctrls::BrowserCtrl& browser, std::vector<std::string>& pages) {
  browser.WhenNavigateComplete =
      [&pages, read_page = browser.WhenNavigateComplete](const std::string& url) {
        pages.push_back(url);
        read_page(url);
      };
}

// The service's log-in dialog as the panel's page; the settings that were in force before.
// The browser host is the one beside this program, found as the program finds its own.
jwbase::ServiceSettings UseTheServicesDialog(const testing_support::LocalService& service) {
  const jwbase::ServiceSettings saved = jwbase::GetServiceSettings();
  jwbase::ServiceSettings settings = saved;
  settings.web_host = service.Setting("web_host");
  settings.app_id = service.Setting("app_id");
  settings.app_secret = jwbase::SecretString(service.Setting("app_secret"));
  settings.graph_api = service.Setting("graph_api");
  settings.stat_server = service.Setting("stat_server");
  settings.chat_domain = service.Setting("chat_domain");
  settings.ca_bundle = service.ca_cert().string();
  jwbase::SetServiceSettings(settings);
  // The host's sanitizer leaves alone what the web engine's own library does.
  const char* asan = std::getenv("ASAN_OPTIONS");
  ::setenv("ASAN_OPTIONS",
           (std::string(asan != nullptr ? asan : "") + ":new_delete_type_mismatch=0:detect_leaks=0")
               .c_str(),
           1);
  return saved;
}

TEST(LoginEndToEnd, GrantingTheDialogStartsTheDemoUsersLogIn) {
  ASSERT_NE(browser_test::e2e_xvfb, nullptr);
  mainwnd_test::FakeMainWndClient client;
  testing_support::LocalService service(client.home.path() / "service",
                                        {.half = testing_support::LocalService::Half::kWebOnly});
  ASSERT_TRUE(service.Start()) << "the local service did not start:\n" << service.ReadOutput();
  const jwbase::ServiceSettings saved = UseTheServicesDialog(service);
  testing_support::UseBuiltInSkin();

  MainWindow window(client, 0, 0);
  EXPECT_EQ(skin::GetSkinItemKey(&window), "window_init_en") << "the log-in window's skin";
  ASSERT_EQ(client.init_panels.size(), 1u);
  auto* panel = dynamic_cast<LoginPanel*>(client.init_panels.front());
  ASSERT_NE(panel, nullptr);
  ctrls::BrowserCtrl& browser = *panel->browser();
  std::vector<std::string> pages;
  RecordPages(browser, pages);
  window.show();
  ASSERT_TRUE(Wait([&] { return window.content() == panel; }, 5s));

  auto x = browser_test::X11Probe::Open(browser_test::e2e_xvfb->display());
  ASSERT_NE(x, nullptr);
  const std::string web = service.web_url();
  Area pressed;
  const auto press_the_button = [&](const std::string& page, const char* png) -> std::string {
    if (!Wait([&] { return !pages.empty() && pages.back() == page; }, 30s)) {
      return "the page did not come: " + (pages.empty() ? std::string("none") : pages.back());
    }
    const QPoint corner = browser.mapToGlobal(QPoint(0, 0));
    const Area control{corner.x(), corner.y(), browser.width(), browser.height()};
    if (!Wait([&] { return x->FindColour(control, kPictureGround).width > 20; }, 10s)) {
      return "no picture of the person";
    }
    Area button;
    const auto new_button = [&] {
      button = x->FindColour(control, kPrimaryButton);
      return button.width > 20 && button.height > 10 && button != pressed;
    };
    if (!Wait(new_button, 10s)) {
      return "no button";
    }
    if (png != nullptr) {
      // The screen as it is: raising the window for its own picture would cover the page.
      x->SavePng((testing_support::ScreenshotFolder() / png).string());
    }
    pressed = button;
    Click(QPoint(button.x + button.width / 2, button.y + button.height / 2));
    return {};
  };
  ASSERT_EQ(press_the_button(web + "login.php?ret=login", "mainwnd_login_dialog_en.png"), "");
  ASSERT_EQ(press_the_button(web + "dialog/oauth/read", nullptr), "");
  ASSERT_EQ(press_the_button(web + "dialog/oauth/write", nullptr), "");

  // The token exchange and the profile load run for real; the Client is then asked to start.
  ASSERT_TRUE(Wait([&] { return !client.started.empty(); }, 30s));
  const std::string demo_node = "-" + std::to_string(testing_support::LocalService::kDemoUid);
  EXPECT_EQ(client.started, (std::vector<std::string>{UidToJidText(demo_node)}));
  EXPECT_EQ(panel->browser(), nullptr);  // the browser host has ended
  window.hide();
  jwbase::SetServiceSettings(saved);
}

// "Switch account" from a main window kept on top, as it is by default once a user has signed
// in: the log-in panel's dialog must lie over the window, not under its loading dots.
TEST(LoginEndToEnd, AfterSwitchingAccountTheDialogShowsOverTheTopMostMainWindow) {
  ASSERT_NE(browser_test::e2e_xvfb, nullptr);
  mainwnd_test::FakeMainWndClient client;
  testing_support::LocalService service(client.home.path() / "service",
                                        {.half = testing_support::LocalService::Half::kWebOnly});
  ASSERT_TRUE(service.Start()) << "the local service did not start:\n" << service.ReadOutput();
  mainwnd_test::ManagedDesktop desktop(*browser_test::e2e_xvfb);
  ASSERT_TRUE(desktop.Ready()) << "openbox did not start";
  browser_test::X11Probe* x = &desktop.x();
  const jwbase::ServiceSettings saved = UseTheServicesDialog(service);
  testing_support::UseBuiltInSkin();
  {
    MainWindow window(client, 0, 0);
    window.move(40, 20);
    window.show();
    (void)client.config.SetUser("1000");
    client.state = 1;
    window.OnLogin("1000@chat.zarn.im");
    ASSERT_TRUE(window.IsTopMost());
    ASSERT_TRUE(Wait([&] { return x->KeptAbove(window.winId()); }, 10s));

    // What the Client does on "Switch account".
    client.state = 0;
    window.OnLogout();
    auto* panel = dynamic_cast<LoginPanel*>(client.init_panels.back());
    ASSERT_NE(panel, nullptr);
    ctrls::BrowserCtrl& browser = *panel->browser();
    std::vector<std::string> pages;
    RecordPages(browser, pages);
    const std::string dialog = service.web_url() + "login.php?ret=login";
    ASSERT_TRUE(Wait([&] { return !pages.empty() && pages.back() == dialog; }, 60s))
        << "the dialog did not come";
    EXPECT_TRUE(x->KeptAbove(window.winId()));

    // The dialog's bar runs along the control's top and its ground down to its bottom, from
    // edge to edge: nothing of the main window lies over the page.
    const QPoint corner = browser.mapToGlobal(QPoint(0, 0));
    const Area control{corner.x(), corner.y(), browser.width(), browser.height()};
    const auto page_fills_the_control = [&] {
      const Area bar = x->FindColour(control, kDialogBar);
      const Area ground = x->FindColour(control, kDialogGround);
      return bar.x == control.x && bar.y == control.y && bar.width == control.width &&
             ground.x == control.x && ground.width == control.width &&
             ground.y + ground.height == control.y + control.height;
    };
    ASSERT_TRUE(Wait(page_fills_the_control, 30s)) << "the dialog is hidden";
    EXPECT_EQ(x->PopupAboveOwner(window.winId(), "qxbrowser"), "");
    EXPECT_TRUE(Wait([&] { return x->FindColour(control, kPictureGround).width > 20; }, 10s))
        << "no picture of the person";
    x->SavePng(
        (testing_support::ScreenshotFolder() / "mainwnd_switch_account_topmost.png").string());
    window.hide();
  }
  jwbase::SetServiceSettings(saved);
}

}  // namespace
}  // namespace jwtalk
