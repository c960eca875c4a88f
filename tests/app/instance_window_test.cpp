#include "app/instance_window.h"

#include "app/client.h"
#include "app_test_support.h"
#include "appdata/app_images.h"
#include "client_test_support.h"
#include "config/config_impl.h"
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

// A tray that records what it was given; it refuses to show while `refuse` is set.
class FakeTray : public InstanceTray {
 public:
  bool Show(bool show) override {
    ++show_calls;
    if (show && refuse) {
      return false;
    }
    shown = show;
    return true;
  }
  void SetIcon(const QImage& icon) override { icons.push_back(icon); }
  void SetTip(const QString& tip) override { tips.push_back(tip); }
  void ShowBalloon(const QString& title, const QString&, int) override {
    balloons.push_back(title);
  }
  // Which application picture the icon is.
  [[nodiscard]] int Picture(size_t index) const {
    for (const int candidate : {31, 32, 33, 34, 35, 41}) {
      if (icons.at(index) == appdata::GetAppImage(candidate)) {
        return candidate;
      }
    }
    return -1;
  }
  [[nodiscard]] int LastPicture() const { return Picture(icons.size() - 1); }

  bool refuse = false;
  bool shown = false;
  int show_calls = 0;
  std::vector<QImage> icons;
  std::vector<QString> tips;
  std::vector<QString> balloons;
};

class InstanceWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureTestApplication();
    std::filesystem::create_directories(dir_ / "run");
    std::filesystem::permissions(dir_ / "run", std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
    jwbase::AppConfig().ClearSettings();
    jwbase::AppConfig().SetValue("run.config-dir", dir_.path().string());
    GetUserAccountStore().CreateTable((dir_ / "data").string());
    std::filesystem::create_directories(dir_ / "skins");
    ClientParts parts;
    parts.scheduler = [](QObject*) { return std::make_unique<FakeScheduler>(); };
    parts.network_present = [] { return true; };
    parts.main_window = [this](Client&) {
      auto window = std::make_unique<FakeMainWindow>();
      main_ = window.get();
      return window;
    };
    client_ = std::make_unique<Client>(std::move(parts));
  }

  InstanceWindow& MakeWindow() {
    InstanceWindow::Options options;
    options.tray = [this] {
      auto tray = std::make_unique<FakeTray>();
      tray_ = tray.get();
      tray_->refuse = refuse_;
      return tray;
    };
    options.skins_folder = dir_ / "skins";
    options.load_default_skin = [this] { ++default_loads_; };
    options.fullscreen_probe = [this] { return full_screen_; };
    options.prompt_ok = [this](QWidget*, const QString& qtf) { prompts_.push_back(qtf); };
    window_ = std::make_unique<InstanceWindow>(*client_, std::move(options));
    EXPECT_TRUE(window_->Init());
    return *window_;
  }

  testing_support::TempDir dir_;
  ui::ManualClock clock_{1000};
  std::unique_ptr<Client> client_;
  std::unique_ptr<InstanceWindow> window_;
  FakeMainWindow* main_ = nullptr;
  FakeTray* tray_ = nullptr;
  bool refuse_ = false;
  int default_loads_ = 0;
  std::optional<bool> full_screen_ = false;
  std::vector<QString> prompts_;
};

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
  EXPECT_EQ(blink(), (std::vector<int>{32, 41, 32, 41, 32, 41, 32, 35}));
  // A second blink that starts during the first starts over.
  window.BlinkTray();
  clock_.Advance(1000);
  const size_t restart = tray_->icons.size();
  window.BlinkTray();
  EXPECT_EQ(tray_->Picture(restart), 32);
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
  for (int i = 0; i < 200; ++i) {
    clock_.Advance(2000);
  }
  // The first try, then 121 retries: the 121st failure ends them for the process.
  EXPECT_EQ(tray_->show_calls, 1 + 121);
}

TEST_F(InstanceWindowTest, TrayClicksOpenTheMainWindowUnlessAPromptIsOpen) {
  InstanceWindow& window = MakeWindow();
  window.ShowTrayIcon(true);
  window.SetPromptOpen(true);
  tray_->WhenClick();
  QMenu menu;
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
  std::ifstream(InstanceWindow::ControlChannelFile()) >> handle;
  ASSERT_NE(handle, 0u);
  ASSERT_TRUE(platform::PostChannelMessage(handle, InstanceWindow::ControlMessage(), 72, 0));
  ASSERT_TRUE(platform::PostChannelMessage(handle, InstanceWindow::ControlMessage(), 70, 0));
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
  struct Sink : sigslot::has_slots<> {
    std::vector<bool>* out;
    void On(bool value) { out->push_back(value); }
  } sink;
  sink.out = &signalled;
  window.SignalFullScreen.connect(&sink, &Sink::On);
  full_screen_ = true;
  clock_.Advance(2000);
  clock_.Advance(2000);
  full_screen_ = std::nullopt;  // no answer: nothing changes
  clock_.Advance(2000);
  full_screen_ = false;
  clock_.Advance(2000);
  EXPECT_EQ(signalled, (std::vector<bool>{true, false}));
}

TEST_F(InstanceWindowTest, AnUnknownSkinFallsBackToTheBuiltInOneAndPathsAreRefused) {
  std::filesystem::create_directories(dir_ / "x");
  jwbase::AppConfig().SetValue("main.skin", "nosuch");
  MakeWindow();
  EXPECT_EQ(jwbase::AppConfig().GetString("main.skin"), "default");
  EXPECT_EQ(default_loads_, 1);

  jwbase::AppConfig().SetValue("main.skin", "../x");
  EXPECT_EQ(default_loads_, 1);
  jwbase::AppConfig().SetValue("main.skin", "default");
  EXPECT_EQ(default_loads_, 2);
}

// Hot keys on an X server of the test's own, pressed by another X client.
TEST_F(InstanceWindowTest, HotKeysOpenTheMainWindowAndAHeldKeyIsReportedWhenAsked) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({}));
    return;
  }
  InstanceWindow& window = MakeWindow();
  const auto press = [](const char* keys) {
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(keys)});
  };
  // Ctrl+Alt+W with and without the key-down bit.
  int expected = 0;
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
  ASSERT_TRUE(other.Register(1, platform::GlobalHotKeys::kControl | platform::GlobalHotKeys::kAlt, 'Q'));
  const int ctrl_alt_q = 0x20000 | 0x80000 | 'Q';
  window.SetClipHotKey(ctrl_alt_q, /*report=*/false);
  EXPECT_TRUE(prompts_.empty());
  window.SetClipHotKey(ctrl_alt_q, /*report=*/true);
  ASSERT_EQ(prompts_.size(), 1u);
  EXPECT_EQ(prompts_[0], QStringLiteral("Hotkey registration failure&reason:another program holds "
                                        "this key combination"));
}

}  // namespace
}  // namespace jwtalk
