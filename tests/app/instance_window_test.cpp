/*
 * Exercises the instance window's tray icon, balloons, control channel, skin setting, full-screen
 * signal and hot keys. The tests make the window through the fixture and read what reached the
 * fixture's recording tray, main window and prompts. Timers follow a clock that the test advances
 * by hand, so blinks and retries of many seconds take no real time. The control channel and the
 * hot keys pass through the real event loop, so their effects are awaited instead.
 */
#include "app/instance_window.h"

#include "app/client.h"
#include "app_test_support.h"
#include "appdata/app_images.h"
#include "client_test_support.h"
#include "config/config_impl.h"
#include "offline_client.h"
#include "platform/global_hot_keys.h"
#include "platform/message_channel.h"
#include "storage/user_account_store.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "ui/ui_clock.h"

#include <QMenu>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;

using InstanceWindowTest = OfflineClientTest;

TEST_F(InstanceWindowTest, DisconnectedTrayShowsTheClosedPictureAndBlinksBack) {
  InstanceWindow& window = MakeWindow();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("kerv.instance"));
  EXPECT_FALSE(window.isVisible());
  window.ShowTrayIcon(true);
  ASSERT_NE(tray_, nullptr);
  EXPECT_TRUE(tray_->shown);
  EXPECT_EQ(tray_->tips.back(), QStringLiteral("Zarn"));
  EXPECT_EQ(tray_->LastPicture(), 35);

  // 32 at once, then 41, 32, ... every 500 ms, and the normal picture after the seventh step.
  const auto blink = [&] {
    // The tray keeps the pictures of earlier calls too, so this blink's own begin at this index.
    const size_t first = tray_->icons.size();
    window.BlinkTray();
    for (int step = 1; step <= 7; ++step) {
      clock_.Advance(500);
    }
    std::vector<int> seen;
    for (size_t i = first; i < tray_->icons.size(); ++i) {
      seen.push_back(tray_->Picture(i));
    }
    return seen;
  };
  // The call itself sets 32, the steps at 500 to 3000 ms alternate 41 and 32, and the one at 3500
  // ms brings back 35: eight pictures in all.
  EXPECT_EQ(blink(), (std::vector<int>{32, 41, 32, 41, 32, 41, 32, 35}));
  // A second blink that starts during the first starts over.
  window.BlinkTray();
  clock_.Advance(1000);
  // Taken before the second call, because that call sets its first picture at once.
  const size_t restart = tray_->icons.size();
  window.BlinkTray();
  EXPECT_EQ(tray_->Picture(restart), 32);
  // The restarted blink needs its full seven steps again: 7 x 500 ms = 3500 ms.
  clock_.Advance(3500);
  EXPECT_EQ(tray_->LastPicture(), 35);

  window.ShowTrayIcon(false);
  EXPECT_EQ(window.tray(), nullptr);
}

TEST_F(InstanceWindowTest, ARefusingTrayIsAskedAgainEveryTwoSecondsAHundredAndTwentyTimes) {
  refuse_ = true;
  InstanceWindow& window = MakeWindow();
  window.ShowTrayIcon(true);
  EXPECT_EQ(tray_->show_calls, 1);
  clock_.Advance(1999);
  EXPECT_EQ(tray_->show_calls, 1);
  clock_.Advance(1);
  EXPECT_EQ(tray_->show_calls, 2);
  // One retry is already spent, so the first 120 rounds use up the rest and the last 80 must add
  // no call.
  for (int i = 0; i < 200; ++i) {
    clock_.Advance(2000);
  }
  // The first try, then 121 retries: the 121st failure ends them for the process.
  EXPECT_EQ(tray_->show_calls, 1 + 121);
}

TEST_F(InstanceWindowTest, AClickOnTheBalloonRunsWhatTheLatestBalloonAskedFor) {
  InstanceWindow& window = MakeWindow();
  window.ShowTrayIcon(true);
  std::vector<std::string> clicked;
  window.ShowBalloon("first", "text", 5, [&] { clicked.push_back("first"); });
  window.ShowBalloon("second", "text", 5, [&] { clicked.push_back("second"); });
  EXPECT_EQ(tray_->balloons, (std::vector<QString>{"first", "second"}));
  // A click does not say which balloon it was on, so the newest action replaces the one before it.
  tray_->WhenBalloonClick();
  EXPECT_EQ(clicked, (std::vector<std::string>{"second"}));
}

TEST_F(InstanceWindowTest, TrayClicksOpenTheMainWindowUnlessAPromptIsOpen) {
  InstanceWindow& window = MakeWindow();
  window.ShowTrayIcon(true);
  window.SetPromptOpen(true);
  tray_->WhenClick();
  QMenu menu;
  // The menu is filled when the tray asks for it; while a prompt is open it stays empty, and the
  // click before it has not even created the main window.
  tray_->WhenMenu(menu);
  EXPECT_TRUE(menu.isEmpty());
  EXPECT_EQ(main_, nullptr);

  window.SetPromptOpen(false);
  tray_->WhenClick();
  ASSERT_NE(main_, nullptr);
  EXPECT_EQ(main_->shown, 1);
  tray_->WhenMenu(menu);
  EXPECT_FALSE(menu.isEmpty());
}

TEST_F(InstanceWindowTest, TheControlChannelShowsTheMainWindowAndAnswersOthersWithNothing) {
  InstanceWindow& window = MakeWindow();
  platform::WindowHandle handle = 0;
  // The file holds the channel's handle as text. If it cannot be read, the handle stays 0 and the
  // next check stops the test.
  std::ifstream(InstanceWindow::ControlChannelFile()) >> handle;
  ASSERT_NE(handle, 0u);
  ASSERT_TRUE(platform::PostChannelMessage(handle, InstanceWindow::ControlMessage(), 72, 0));
  ASSERT_TRUE(platform::PostChannelMessage(handle, InstanceWindow::ControlMessage(), 70, 0));
  // The posted messages take effect through the event loop, and there is no main window until one
  // is first shown, hence the null check.
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return main_ != nullptr && main_->shown == 1; }, 10s));
  EXPECT_EQ(window.OnControlMessage(72), 0u);

  // The name goes with the window.
  window_.reset();
  EXPECT_FALSE(std::filesystem::exists(InstanceWindow::ControlChannelFile()));
}

TEST_F(InstanceWindowTest, FullScreenIsSignalledOncePerChange) {
  InstanceWindow& window = MakeWindow();
  std::vector<bool> signalled;
  // A sigslot receiver must derive from has_slots, which disconnects it when it is destroyed.
  struct Sink : sigslot::has_slots<> {
    std::vector<bool>* out;
    void On(bool value) { out->push_back(value); }
  } sink;
  sink.out = &signalled;
  window.SignalFullScreen.connect(&sink, &Sink::On);
  full_screen_ = true;
  clock_.Advance(2000);
  // A second look that still finds full screen must add no signal.
  clock_.Advance(2000);
  full_screen_ = std::nullopt;  // no answer: nothing changes
  clock_.Advance(2000);
  full_screen_ = false;
  clock_.Advance(2000);
  // The looks saw true, true, no answer, false. The missing answer leaves the last state at true,
  // so the final false still counts as a change.
  EXPECT_EQ(signalled, (std::vector<bool>{true, false}));
}

TEST_F(InstanceWindowTest, AnUnknownSkinFallsBackToTheBuiltInOneAndPathsAreRefused) {
  std::filesystem::create_directories(dir_ / "x");
  jwbase::AppConfig().SetValue("main.skin", "nosuch");
  MakeWindow();
  EXPECT_EQ(jwbase::AppConfig().GetString("main.skin"), "default");
  EXPECT_EQ(default_loads_, 1);

  jwbase::AppConfig().SetValue("main.skin", "../x");
  // A refused path loads nothing, not even the built-in skin again, so the count stays at 1.
  EXPECT_EQ(default_loads_, 1);
  jwbase::AppConfig().SetValue("main.skin", "default");
  EXPECT_EQ(default_loads_, 2);
}

// Hot keys on an X server of the test's own, pressed by another X client.
TEST_F(InstanceWindowTest, HotKeysOpenTheMainWindowAndAHeldKeyIsReportedWhenAsked) {
  // The first run only starts this same test again on the private X server and returns; the steps
  // below run in that child.
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({}));
    return;
  }
  InstanceWindow& window = MakeWindow();
  const auto press = [](const char* keys) {
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("key"), QString::fromLatin1(keys)});
  };
  // Ctrl+Alt+W with and without the key-down bit.
  int expected = 0;
  // 720983 is 0xB0057 and 655447 is 0xA0057: both hold 0x80000, 0x20000 and 'W' (0x57), and only
  // the first has the extra bit 0x10000.
  for (const int code : {720983, 655447}) {
    SCOPED_TRACE(code);
    window.SetMainHotKey(code, /*report=*/true);
    EXPECT_TRUE(prompts_.empty());
    press("ctrl+alt+w");
    ++expected;
    ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
        [&] { return main_ != nullptr && main_->shown == expected; }, 10s));
  }

  // Ctrl+Alt+Q held by another X client.
  platform::GlobalHotKeys other;
  // This holder lives to the end of the test, so the combination is taken during both tries below.
  ASSERT_TRUE(
      other.Register(1, platform::GlobalHotKeys::kControl | platform::GlobalHotKeys::kAlt, 'Q'));
  const int ctrl_alt_q = 0x20000 | 0x80000 | 'Q';
  window.SetClipHotKey(ctrl_alt_q, /*report=*/false);
  EXPECT_TRUE(prompts_.empty());
  // The same code is tried again although it was set just before; only the report flag turns the
  // failure into a prompt.
  window.SetClipHotKey(ctrl_alt_q, /*report=*/true);
  ASSERT_EQ(prompts_.size(), 1u);
  EXPECT_EQ(prompts_[0], QStringLiteral("Hotkey registration failure&reason:another program holds "
                                        "this key combination"));
}

}  // namespace
}  // namespace jwtalk
