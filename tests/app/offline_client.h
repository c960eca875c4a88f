/*
 * Gives tests a Client with no server behind it, whose timers, windows, tray and prompts are fakes
 * that write what they receive into fixture members. A test first sets the inputs it needs, such
 * as refuse_, config_pages_ or screen_clip_, because these are read while the Client or the tray
 * is being built. MakeWindow() calls MakeClient() itself, so a window test needs no call of its
 * own. The plain pointers main_ and tray_ are borrowed: the objects belong to the code under test.
 */
#pragma once

#include "app/client.h"
#include "app/instance_window.h"
#include "app_test_support.h"
#include "appdata/app_images.h"
#include "client_test_support.h"
#include "config/config_impl.h"
#include "storage/user_account_store.h"
#include "support/temp_dir.h"
#include "ui/ui_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace jwtalk {

// Application pictures told apart by their number: a pixel whose red is the index.
inline QImage NumberedPicture(int index) {
  // Red holds 0 to 255, so index 256 would read back as 0. qRgb() sets full alpha, which lets the
  // premultiplied format keep red unchanged.
  QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
  image.fill(qRgb(index, 0, 0));
  return image;
}

// A tray that records what it was given; it refuses to show while `refuse` is set.
class FakeTray : public InstanceTray {
 public:
  bool Show(bool show) override {
    // Counted before the refusal, so refused attempts are included. Hiding succeeds even while
    // `refuse` is set.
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
  // Which application picture the icon is (see NumberedPicture).
  [[nodiscard]] int Picture(size_t index) const { return qRed(icons.at(index).pixel(0, 0)); }
  // With no icon recorded, size() - 1 wraps to the largest size_t and at() throws.
  [[nodiscard]] int LastPicture() const { return Picture(icons.size() - 1); }

  bool refuse = false;
  bool shown = false;
  int show_calls = 0;
  std::vector<QImage> icons;
  std::vector<QString> tips;
  std::vector<QString> balloons;
};

class FakeConfigWindow : public ConfigWindowPort {
 public:
  void Open() override {}
};

// An offline Client in a fresh configuration and runtime folder, with fake timers, windows and
// tray, on a clock the test turns.
class OfflineClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureTestApplication();
    std::filesystem::create_directories(dir_ / "run");
    std::filesystem::permissions(dir_ / "run", std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
    // The configuration is shared by the whole process, so it is cleared of earlier tests'
    // settings before the new folder is set; the other order would lose the folder.
    jwbase::AppConfig().ClearSettings();
    jwbase::AppConfig().SetValue("run.config-dir", dir_.path().string());
    GetUserAccountStore().CreateTable((dir_ / "data").string());
    std::filesystem::create_directories(dir_ / "skins");
  }

  // The Client, made on first use with the parts the test set up by then.
  Client& MakeClient() {
    // Once the Client exists, later changes to config_pages_ or screen_clip_ no longer reach it.
    if (client_) {
      return *client_;
    }
    ClientParts parts;
    parts.config_pages = config_pages_;
    parts.config_window = [this](Client&, int page, std::function<void()> closed) {
      config_pages_opened_.push_back(page);
      // Kept so that a test can call it and play the closing of the window.
      config_closed_ = std::move(closed);
      return std::make_unique<FakeConfigWindow>();
    };
    parts.prompt_ok = [this](QWidget*, const std::string& text) {
      prompts_.push_back(QString::fromStdString(text));
    };
    parts.scheduler = [](QObject*) { return std::make_unique<FakeScheduler>(); };
    parts.network_present = [] { return true; };
    parts.main_window = [this](Client&, int /*page*/) {
      auto window = std::make_unique<FakeMainWindow>();
      // Taken before ownership moves to the caller; valid for as long as that window lives.
      main_ = window.get();
      return window;
    };
    parts.screen_clip = screen_clip_;
    client_ = std::make_unique<Client>(std::move(parts));
    return *client_;
  }

  InstanceWindow& MakeWindow() {
    InstanceWindow::Options options;
    options.tray = [this] {
      auto tray = std::make_unique<FakeTray>();
      tray_ = tray.get();
      // Copied once, when the tray is made. To change the answer afterwards, a test sets
      // tray_->refuse.
      tray_->refuse = refuse_;
      return tray;
    };
    options.skins_folder = dir_ / "skins";
    options.load_default_skin = [this] { ++default_loads_; };
    options.fullscreen_probe = [this] { return full_screen_; };
    options.prompt_ok = [this](QWidget*, const QString& qtf) { prompts_.push_back(qtf); };
    options.app_image = NumberedPicture;
    window_ = std::make_unique<InstanceWindow>(MakeClient(), std::move(options));
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed Init() marks the
    // test as failed and the window is still returned.
    EXPECT_TRUE(window_->Init());
    return *window_;
  }

  testing_support::TempDir dir_;
  ui::ManualClock clock_{1000};
  std::unique_ptr<Client> client_;
  // Declared after client_ and therefore destroyed before it: the window was built on a reference
  // to that Client. dir_ outlives both.
  std::unique_ptr<InstanceWindow> window_;
  FakeMainWindow* main_ = nullptr;
  FakeTray* tray_ = nullptr;
  bool refuse_ = false;
  int default_loads_ = 0;
  std::optional<bool> full_screen_ = false;
  std::vector<QString> prompts_;
  std::vector<std::string> config_pages_;
  std::vector<int> config_pages_opened_;
  std::function<void()> config_closed_;
  std::function<std::unique_ptr<ScreenClipPort>(Client&, std::function<void()>)> screen_clip_;
};

}  // namespace jwtalk
