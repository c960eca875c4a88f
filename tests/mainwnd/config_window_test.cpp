// The settings window over real stores: which page buttons work before and after log-in,
// when pages load and store, what Apply, OK and Cancel write, and how keys and the caption
// close it.

#include "config/config_impl.h"
#include "mainwnd/basic_config_panel.h"
#include "mainwnd/network_panel.h"
#include "mainwnd/notify_config_panel.h"
#include "settings_test_env.h"
#include "support/fixtures.h"
#include "ui/zoom.h"

#include <QTest>

namespace jwtalk {
namespace {

using mainwnd_test::SettingsTest;

class ConfigWindowTest : public SettingsTest {};

// Offline (as the log-in panel opens it) only the network page can be chosen besides the one
// shown; coming online frees the notification page, the others stay as they were. Online
// every page button works.
TEST_F(ConfigWindowTest, PageButtonsFollowTheConnection) {
  struct Case {
    int state;
    bool enabled[4];
  };
  const Case cases[] = {{0, {false, false, true, false}}, {1, {true, true, true, true}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    client_.state = c.state;
    ConfigWindow& window = Open(ConfigWindow::kGeneralPage);
    EXPECT_EQ(window.current(), ConfigWindow::kGeneralPage);
    EXPECT_EQ(window.buttons().selected(), ConfigWindow::kGeneralPage);
    for (int n = 0; n < 4; ++n) {
      EXPECT_EQ(window.buttons().button(n).isEnabled(), c.enabled[n]) << "button " << n;
    }
  }
  client_.state = 0;
  ConfigWindow& window = Open(ConfigWindow::kGeneralPage);
  client_.SetState(3);
  EXPECT_FALSE(window.buttons().button(ConfigWindow::kNotifyPage).isEnabled());
  client_.SetState(1);
  EXPECT_TRUE(window.buttons().button(ConfigWindow::kNotifyPage).isEnabled());
  EXPECT_FALSE(window.buttons().button(ConfigWindow::kGeneralPage).isEnabled());
  EXPECT_FALSE(window.buttons().button(ConfigWindow::kSoundPage).isEnabled());

  Click(window.buttons().button(ConfigWindow::kNetworkPage));
  EXPECT_EQ(window.current(), ConfigWindow::kNetworkPage);
  EXPECT_TRUE(window.page(ConfigWindow::kNetworkPage)->isVisible());
  EXPECT_FALSE(window.page(ConfigWindow::kGeneralPage)->isVisible());
}

// A page is loaded each time it is shown again, not while it stays shown: a change on it
// survives until the user leaves it, and Apply stays available.
TEST_F(ConfigWindowTest, APageShownAgainShowsTheStoredValues) {
  SignIn();
  client_.state = 1;
  ConfigWindow& window = Open(ConfigWindow::kGeneralPage);
  auto& general = PageOf<BasicConfigPanel>(ConfigWindow::kGeneralPage);
  ASSERT_TRUE(general.top_most().isChecked()) << "the default";
  Click(general.top_most());
  EXPECT_TRUE(window.apply().isEnabled());
  window.ShowPage(ConfigWindow::kGeneralPage);
  EXPECT_FALSE(general.top_most().isChecked()) << "the shown page is not reloaded";

  Click(window.buttons().button(ConfigWindow::kSoundPage));
  Click(window.buttons().button(ConfigWindow::kGeneralPage));
  EXPECT_TRUE(general.top_most().isChecked()) << "back from another page: the stored value";
  EXPECT_TRUE(window.apply().isEnabled());
  EXPECT_EQ(User("main.top-most"), "1");
}

// OK without a change writes nothing at all; Cancel after Apply keeps what Apply wrote and
// drops what came after it; Apply writes and reloads every page made so far.
TEST_F(ConfigWindowTest, ApplyOkAndCancelWriteWhatTheySay) {
  SignIn();
  client_.state = 1;
  jwbase::ConfigImpl& app = jwbase::AppConfig();
  app.SetValue("main.Language", "ZH-CN");
  app.SetValue("proxy.type", 1);
  app.SetValue("proxy.host", "proxy.example");
  ASSERT_TRUE(app.SaveTo(conf_.string()));
  ASSERT_TRUE(app.Load(conf_.string()));
  const std::string before = testing_support::ReadFileBytes(conf_);
  const auto user_before = jwbase::UserConfig().Entries();
  {
    ConfigWindow& window = Open(ConfigWindow::kGeneralPage);
    Click(window.buttons().button(ConfigWindow::kNetworkPage));
    Click(window.buttons().button(ConfigWindow::kSoundPage));
    ASSERT_FALSE(window.apply().isEnabled());
    Click(window.ok());
    EXPECT_EQ(closes_, 1);
    app.Save();
    EXPECT_FALSE(app.IsModified()) << "nothing was written";
    EXPECT_EQ(testing_support::ReadFileBytes(conf_), before);
    EXPECT_EQ(jwbase::UserConfig().Entries(), user_before);
  }

  ConfigWindow& window = Open(ConfigWindow::kGeneralPage);
  auto& general = PageOf<BasicConfigPanel>(ConfigWindow::kGeneralPage);
  Click(general.top_most());
  Click(window.buttons().button(ConfigWindow::kNetworkPage));
  auto& network = PageOf<NetworkPanel>(ConfigWindow::kNetworkPage);
  network.host().setText("other.example");
  Choose(network.type(), 0);
  Click(window.apply());
  EXPECT_EQ(User("main.top-most"), "0");
  EXPECT_EQ(app.GetString("proxy.type"), "0");
  EXPECT_EQ(app.GetString("proxy.host"), "other.example");
  EXPECT_FALSE(window.apply().isEnabled());
  EXPECT_FALSE(network.host().isEnabled()) << "reloaded: no proxy of its own";
  EXPECT_FALSE(general.top_most().isChecked()) << "reloaded";

  Choose(network.type(), 1);
  EXPECT_TRUE(window.apply().isEnabled());
  Click(window.cancel());
  EXPECT_EQ(closes_, 2);
  EXPECT_EQ(app.GetString("proxy.type"), "0") << "what came after Apply is dropped";
  EXPECT_EQ(User("main.top-most"), "0") << "what Apply wrote stays";
}

// Enter that no control takes acts as OK, also in a text field and in the hot-key entry;
// Escape, the close box and the system's close close without writing. A double click on the
// caption does not maximise the window.
TEST_F(ConfigWindowTest, KeysAndTheCaption) {
  SignIn();
  client_.state = 1;
  jwbase::ConfigImpl& app = jwbase::AppConfig();
  Open(ConfigWindow::kNetworkPage);
  auto& network = PageOf<NetworkPanel>(ConfigWindow::kNetworkPage);
  Choose(network.type(), 1);
  network.host().setFocus();
  QTest::keyClicks(&network.host(), "proxy.example");
  QTest::keyClick(&network.host(), Qt::Key_Return);
  EXPECT_EQ(closes_, 1);
  EXPECT_EQ(app.GetString("proxy.host"), "proxy.example");
  EXPECT_EQ(app.GetString("proxy.type"), "1");

  struct Close {
    const char* how;
    std::function<void(ConfigWindow&)> close;
  };
  const Close closes[] = {
      {"Escape", [](ConfigWindow& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
      {"the close box", [](ConfigWindow& w) { w.close_box.click(); }},
      {"the system", [](ConfigWindow& w) { w.close(); }},
  };
  int expected = 1;
  for (const Close& c : closes) {
    SCOPED_TRACE(c.how);
    ConfigWindow& again = Open(ConfigWindow::kNetworkPage);
    auto& page = PageOf<NetworkPanel>(ConfigWindow::kNetworkPage);
    page.host().setText("changed.example");
    QTest::keyClick(&page.host(), Qt::Key_Backspace);
    c.close(again);
    EXPECT_EQ(closes_, ++expected);
    EXPECT_EQ(app.GetString("proxy.host"), "proxy.example");
  }

  ConfigWindow& last = Open(ConfigWindow::kGeneralPage);
  QTest::mouseDClick(&last, Qt::LeftButton, {}, QPoint(last.width() / 2, 10));
  EXPECT_FALSE(last.isMaximized());
  EXPECT_EQ(last.size(), QSize(ui::Zx(526), ui::Zy(375)));
}

// The notification page makes Apply available as soon as it is shown, and OK then writes its
// two mode keys again.
TEST_F(ConfigWindowTest, TheNotificationPageAloneMakesApplyAvailable) {
  SignIn();
  client_.state = 1;
  ConfigWindow& window = Open(ConfigWindow::kNotifyPage);
  EXPECT_TRUE(window.apply().isEnabled());
  RecordUserChanges();
  Click(window.ok());
  EXPECT_EQ(user_changes_,
            (std::vector<std::pair<std::string, std::string>>{
                {"user-4711.quiet.enable", "0"}, {"user-4711.notify.block-custom", "1"}}));
}

}  // namespace
}  // namespace jwtalk
