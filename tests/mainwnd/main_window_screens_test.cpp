// Pictures of the main window for a person to look at, on an X server of their own: the start
// panel and the signed-in window with the log-in progress control, in English and Chinese, and
// the window hidden at the top edge; under a window manager, auto-hide on the real window. The
// built-in skin is loaded as start-up loads it.

#include "appdata/translation_catalogue.h"
#include "config/config_impl.h"
#include "fake_main_wnd_client.h"
#include "mainwnd/loading_animations.h"
#include "mainwnd/main_panel.h"
#include "mainwnd/main_window.h"
#include "mainwnd/main_window_layout.h"
#include "skin/bind/skin_items.h"
#include "support/builtin_skin.h"
#include "support/screenshot.h"
#include "support/wait_until.h"
#include "ui/time_callback.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using mainwnd_test::FakeMainWndClient;

bool Wait(const std::function<bool()>& done, std::chrono::milliseconds deadline = 5s) {
  return testing_support::WaitUntilProcessingEvents(done, deadline);
}

void ShootWindow(const char* language, int code, const std::string& suffix) {
  FakeMainWndClient client;
  ASSERT_TRUE(InstallLoadingAnimations((client.home.path() / "data" / "Zarn").string()));
  jwbase::AppConfig().SetValue("main.Language", language);
  appdata::SetCurrentLanguage(code);
  testing_support::UseBuiltInSkin();
  client.last_error = 0;
  {
    MainWindow window(client, 0, 0);
    EXPECT_EQ(skin::GetSkinItemKey(&window), MainWindowSkinKey(language, false).value());
    ASSERT_TRUE(testing_support::SaveWindowPng(window, "mainwnd_start_" + suffix));
    // The progress shows on the friends tab, where the sign-on leaves the user.
    (void)client.config.SetUser("4711");
    client.config.SetUserValue("main-tab-index", kFriendsTab);
    window.OnLogin("4711@chat.zarn.im");
    client.SetState(3);
    ASSERT_TRUE(testing_support::SaveWindowPng(window, "mainwnd_progress_3_" + suffix));
    client.SetState(5);
    ASSERT_TRUE(testing_support::SaveWindowPng(window, "mainwnd_progress_5_" + suffix));
    window.hide();
  }
  appdata::SetCurrentLanguage(appdata::kLangEnUs);
}

TEST(MainWindowScreens, StartPanelAndProgress) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({}));
    return;
  }
  ShootWindow("EN-US", appdata::kLangEnUs, "en");
  ShootWindow("ZH-CN", appdata::kLangZhCnUtf8, "zh_cn");
}

TEST(MainWindowScreens, HidesAtTheTopEdgeAndComesBack) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  FakeMainWndClient client;
  testing_support::UseBuiltInSkin();
  MainWindow window(client, 0, 0);
  window.OnLogin("4711@chat.zarn.im");
  client.state = 1;
  client.SetState(1);
  window.show();
  ASSERT_TRUE(Wait([&] { return window.isVisible(); }));
  const QRect screen = QGuiApplication::primaryScreen()->virtualGeometry();
  ASSERT_TRUE(testing_support::FakePointerMove(screen.center().x(), screen.bottom() - 5));
  // Away from the edges the poll sleeps; moved near the top, the window wakes it.
  window.move(screen.center() - QPoint(window.width() / 2, window.height() / 2));
  window.SetAutoHide(true);
  ASSERT_TRUE(window.auto_hide().auto_hide());
  ASSERT_TRUE(Wait([&] { return !ui::ExistsTimeCallback(&window, MainWindow::kPollTimer); }));
  window.move(200, 4);
  // Slides out; hidden it is kept on top. The window manager has the last word on where it
  // ends: one keeps a tenth of a window that a program moved on screen, so the check is that
  // it went up, not that only its strip is left.
  const auto slid_out = [&] {
    return window.IsHiddenAtEdge() && window.IsTopMost() &&
           window.frameGeometry().bottom() < screen.top() + window.frameGeometry().height() / 5;
  };
  ASSERT_TRUE(Wait(slid_out, 10s)) << window.frameGeometry().y();
  Wait([] { return false; }, 500ms);  // the server has drawn the last step
  const QImage desktop = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  ASSERT_TRUE(testing_support::SavePng(desktop, "mainwnd_hidden_top"));
  // The pointer on the strip brings it back.
  ASSERT_TRUE(testing_support::FakePointerMove(window.frameGeometry().center().x(), 1));
  ASSERT_TRUE(
      Wait([&] { return !window.IsHiddenAtEdge() && window.frameGeometry().top() == 0; }, 10s))
      << window.frameGeometry().y();
  // Switched off while hidden, it is back at once.
  ASSERT_TRUE(testing_support::FakePointerMove(screen.center().x(), screen.bottom() - 5));
  ASSERT_TRUE(Wait(slid_out, 10s)) << window.frameGeometry().y();
  window.SetAutoHide(false);
  EXPECT_FALSE(window.IsHiddenAtEdge());
  EXPECT_TRUE(Wait([&] { return window.frameGeometry().top() >= 0; }));
  window.hide();
}

}  // namespace
}  // namespace jwtalk
