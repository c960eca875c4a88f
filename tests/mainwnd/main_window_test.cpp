// The main window headless: its contents by state, sign-in, close, position and the pending
// message, with the real stores and skin registry and a double of the Client.

#include "config/config_impl.h"
#include "ctrls/browser_ctrl.h"
#include "fake_main_wnd_client.h"
#include "mainwnd/login_panel.h"
#include "mainwnd/main_window.h"
#include "mainwnd/main_panel.h"
#include "skin/bind/skin_items.h"
#include "ui/ui_clock.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace jwtalk {
namespace {

using mainwnd_test::FakeMainWndClient;

// The tests build a MainWindow on a fake client, drive it with the manual clock, OnLogin and
// SetState, then read the window itself or what the client recorded, such as init_panels, balloons
// and prompt_flags. The path runs from the start panel through the log-in panel to the MainPanel
// that OnLogin installs. Windows live in the test bodies, so they are gone before the fixture's
// client and clock are destroyed. The digits before the @ in this id are what the config later
// reports as Uid 4711.
constexpr char kJid[] = "4711@chat.zarn.im";

class MainWindowTest : public ::testing::Test {
 protected:
  // A window past its start panel, with the log-in panel as content.
  std::unique_ptr<MainWindow> LoginWindow() {
    auto window = std::make_unique<MainWindow>(client, 0, 0);
    // Advancing by the full start-panel time puts the log-in panel in place without any real
    // waiting.
    clock.Advance(MainWindow::kStartPanelMs);
    return window;
  }

  // The windows take no clock argument, yet they follow this one, so it has to exist before a
  // window is built.
  ui::ManualClock clock{0};
  FakeMainWndClient client;
};

TEST_F(MainWindowTest, StartPanelForTwoSecondsThenTheLoginPanel) {
  MainWindow window(client, 0, 0);
  EXPECT_EQ(window.size(), QSize(662, 328));
  ASSERT_NE(window.content(), nullptr);
  EXPECT_EQ(window.content()->objectName(), "start panel");
  // The log-in panel is already built while the start panel still shows; the same pointer becomes
  // the content once the time is up.
  ASSERT_EQ(client.init_panels.size(), 1u);
  EXPECT_NE(dynamic_cast<LoginPanel*>(client.init_panels.front()), nullptr);
  // One millisecond short of the limit, then the last one, pins the exact moment of the switch.
  clock.Advance(MainWindow::kStartPanelMs - 1);
  EXPECT_EQ(window.content()->objectName(), "start panel");
  clock.Advance(1);
  EXPECT_EQ(window.content(), client.init_panels.front());
  EXPECT_EQ(window.content()->geometry(), window.rect());
  // The window itself is never shown, so isVisible() would be false in any case; isHidden() looks
  // at the panel's own flag.
  EXPECT_FALSE(window.content()->isHidden());
  EXPECT_EQ(window.title(), "Zarn");
}

TEST_F(MainWindowTest, StateZeroOverTheLoginPanelOnlyResetsTheUser) {
  auto window = LoginWindow();
  QWidget* login = window->content();
  (void)client.config.SetUser("4711");  // a new user: no file yet
  // Makes sure there is a user to lose, so that the -1 below proves a reset.
  ASSERT_EQ(client.config.Uid(), 4711);
  client.SetState(0);
  EXPECT_EQ(window->content(), login);
  EXPECT_EQ(client.config.Uid(), -1);
  EXPECT_FALSE(window->signed_in());
  // Still one entry: state 0 kept the existing log-in panel and did not build a second.
  EXPECT_EQ(client.init_panels.size(), 1u);
}

TEST_F(MainWindowTest, SkinKeysByLanguageBeforeAndAfterLogIn) {
  struct Row {
    const char* language;
    const char* before;
    const char* after;
  };
  // An empty language falls back to the English keys, while an unsupported one such as FR gives
  // empty keys both before and after log-in.
  for (const Row& row : {Row{"", "window_init_en", "window_main_en"},
                         Row{"EN-US", "window_init_en", "window_main_en"},
                         Row{"ZH-CN", "window_init_cn", "window_main_cn"},
                         Row{"ZH-TW", "window_init_tw", "window_main_tw"}, Row{"FR", "", ""}}) {
    SCOPED_TRACE(row.language);
    jwbase::AppConfig().SetValue("main.Language", row.language);
    MainWindow window(client, 0, 0);
    EXPECT_EQ(skin::GetSkinItemKey(&window), row.before);
    window.OnLogin(kJid);
    EXPECT_EQ(skin::GetSkinItemKey(&window), row.after);
    // The client outlives each row's window, so its config is reset before the next window signs
    // in.
    client.config.Reset(false);
  }
}

TEST_F(MainWindowTest, LogInSetsTheUserAndRestoresThePlace) {
  jwbase::ConfigImpl& app = jwbase::AppConfig();
  // The stored edges span 300 by 500 (340 - 40 and 560 - 60), which is below the minimum of 363 by
  // 650. Log-in therefore keeps the corner at 40, 60 and raises the size to the minimum.
  app.SetValue("main.pos-left", 40);
  app.SetValue("main.pos-top", 60);
  app.SetValue("main.pos-right", 340);
  app.SetValue("main.pos-bottom", 560);
  auto window = LoginWindow();
  window->OnLogin(kJid);
  EXPECT_TRUE(window->signed_in());
  EXPECT_EQ(client.config.Uid(), 4711);
  EXPECT_EQ(window->geometry(), QRect(40, 60, 363, 650));
  EXPECT_EQ(window->minimumSize(), QSize(363, 650));
  EXPECT_EQ(app.GetString("main.mainpanelstate"), "1");
  EXPECT_EQ(window->panel_state(), 1);
  EXPECT_TRUE(window->IsTopMost());  // the user's default
  EXPECT_EQ(client.hot_keys, (std::vector<std::pair<int, bool>>{{720983, true}}));
  EXPECT_EQ(client.no_input, (std::vector<std::pair<bool, int>>{{true, 5}}));
  EXPECT_TRUE(std::filesystem::exists(client.config.File()));
  auto* panel = dynamic_cast<MainPanel*>(window->content());
  ASSERT_NE(panel, nullptr);
  // QWidget::focusWidget() gives the window's own focus child even while the window is not active,
  // so nothing has to be shown here.
  EXPECT_EQ(window->focusWidget(), &panel->self_area().head());
  EXPECT_TRUE(window->loading().isHidden());
  client.SetState(3);  // connecting: the progress control covers the panel
  EXPECT_FALSE(panel->progress().isHidden());
  client.SetState(1);
  EXPECT_TRUE(panel->progress().isHidden());
}

TEST_F(MainWindowTest, TheHeadPictureTakesTheFocusAtSignIn) {
  auto window = LoginWindow();
  window->show();
  window->activateWindow();
  // QApplication::focusWidget() stays null until a window of the application is active, hence the
  // wait before signing in.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  window->OnLogin(kJid);
  auto* panel = dynamic_cast<MainPanel*>(window->content());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(QApplication::focusWidget(), &panel->self_area().head())
      << "not the search box, where typing would start a search";
}

TEST_F(MainWindowTest, TheUsersTopMostAppliesAtOnce) {
  auto window = LoginWindow();
  window->OnLogin(kJid);
  ASSERT_TRUE(window->IsTopMost());
  // The write alone must reach the window; the test calls nothing on it in between.
  client.config.SetUserString("main.top-most", "0");
  EXPECT_FALSE(window->IsTopMost());
  client.config.SetUserString("main.top-most", "1");
  EXPECT_TRUE(window->IsTopMost());
}

TEST_F(MainWindowTest, CloseTellsOnceThatTheProgramRuns) {
  auto window = LoginWindow();
  int notified = 0;
  // Counts the closes that leave the program running: the first two do, the one under
  // main.close-quit does not.
  window->WhenCloseNotify = [&] { ++notified; };
  window->Close();
  window->Close();
  ASSERT_EQ(client.balloons.size(), 1u);
  EXPECT_EQ(client.balloons[0].title, "Zarn - the program is still running");
  EXPECT_EQ(client.balloons[0].text, "You can click the icon to display Zarn main window");
  EXPECT_EQ(client.balloons[0].seconds, 5);
  EXPECT_EQ(jwbase::AppConfig().GetString("main.prompted-running"), "1");
  EXPECT_EQ(notified, 2);

  jwbase::AppConfig().SetValue("main.close-quit", true);
  window->Close();
  EXPECT_EQ(client.quits, 0);  // after the current event
  // The quit is queued by Close(), so it reaches the client only when events are processed.
  QCoreApplication::processEvents();
  EXPECT_EQ(client.quits, 1);
  EXPECT_EQ(notified, 2);
}

TEST_F(MainWindowTest, SavePositionOnlyWhileQuittingSignedIn) {
  jwbase::ConfigImpl& app = jwbase::AppConfig();
  auto window = LoginWindow();
  window->setGeometry(10, 20, 400, 700);
  client.quitting = true;
  window->SavePosition();
  EXPECT_FALSE(app.Contains("main.pos-left"));  // not signed in
  client.quitting = false;
  window->OnLogin(kJid);
  // Set again because OnLogin places the window itself.
  window->setGeometry(10, 20, 400, 700);
  EXPECT_FALSE(app.Contains("main.pos-left"));  // not quitting
  client.quitting = true;
  client.SignalQuitting();
  EXPECT_EQ(app.GetString("main.pos-left"), "10");
  EXPECT_EQ(app.GetString("main.pos-top"), "20");
  // The stored edges are position plus size, 10 + 400 and 20 + 700, not QRect::right() and
  // bottom(), which are one less.
  EXPECT_EQ(app.GetString("main.pos-right"), "410");
  EXPECT_EQ(app.GetString("main.pos-bottom"), "720");
}

TEST_F(MainWindowTest, APendingMessageShowsOnceWhenTheConnectionEnds) {
  auto window = LoginWindow();
  window->SetPendingMessage("You have been logged in elsewhere");
  client.SetState(3);
  EXPECT_TRUE(client.prompt_flags.empty());
  int prompts = 0;
  // The prompt blocks inside SetState(4) in an event loop of its own, so its answer must be queued
  // beforehand; the timer fires in that loop and closes the prompt.
  auto answer = [&] {
    QTimer::singleShot(0, [&] {
      if (QWidget* prompt = QApplication::activeModalWidget()) {
        ++prompts;
        prompt->close();
      }
    });
  };
  answer();
  client.SetState(4);
  EXPECT_EQ(prompts, 1);
  // True when the prompt opens, false when it has gone.
  EXPECT_EQ(client.prompt_flags, (std::vector<bool>{true, false}));
  // The message was used up by the first prompt. No answer is queued this time, so a second prompt
  // would block the test.
  client.SetState(4);
  EXPECT_EQ(client.prompt_flags.size(), 2u);
}

TEST_F(MainWindowTest, AWindowDeletedWhileItsPendingMessageShowsTellsTheClientThePromptWent) {
  auto window = LoginWindow();
  window->SetPendingMessage("You have been logged in elsewhere");
  client.SetState(3);
  // The timer fires inside the prompt's event loop, so the window is destroyed while its own
  // handling of SetState(4) is still on the stack.
  QTimer::singleShot(50, [&window] { window.reset(); });  // a quit while the message shows
  client.SetState(4);
  EXPECT_EQ(window, nullptr);
  EXPECT_EQ(client.prompt_flags, (std::vector<bool>{true, false}));
}

TEST_F(MainWindowTest, ACancelledDialogStartsOverWithAVisiblePanel) {
  auto window = LoginWindow();
  auto* login = dynamic_cast<LoginPanel*>(window->content());
  ASSERT_NE(login, nullptr);
  login->OnLoginUrl(
      "https://www.social.example/connect/login_success.html?error=access_denied&error_"
      "description=The+user+denied+your+request.");
  QCoreApplication::processEvents();
  EXPECT_EQ(window->content()->objectName(), "start panel");
  // The restart runs the start panel for its full time again before a log-in panel returns.
  clock.Advance(MainWindow::kStartPanelMs);
  auto* again = dynamic_cast<LoginPanel*>(window->content());
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->isHidden());
  EXPECT_FALSE(again->browser()->isHidden());
}

}  // namespace
}  // namespace jwtalk
