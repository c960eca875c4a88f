// The general page over real stores and a real autostart folder: the language list, the
// per-user window options with and without a user, the task-bar option and the start with
// the desktop session.

#include "mainwnd/basic_config_panel.h"

#include "config/config_impl.h"
#include "config/user_config_manager.h"
#include "platform/autostart.h"
#include "platform/program_path.h"
#include "settings_test_env.h"
#include "support/fixtures.h"

namespace jwtalk {
namespace {

using mainwnd_test::SettingsTest;

class BasicConfigPanelTest : public SettingsTest {
 protected:
  BasicConfigPanel& General() { return PageOf<BasicConfigPanel>(ConfigWindow::kGeneralPage); }
  std::filesystem::path UserEntry() const {
    return client_.home.path() / "config" / "autostart" / "Zarn.desktop";
  }
};

// An empty language is written as English at once; one the list lacks shows English without a
// write, and the next store writes English; a known one is shown and kept.
TEST_F(BasicConfigPanelTest, TheLanguageListShowsTheStoredLanguageOrEnglish) {
  struct Case {
    const char* stored;  // null: no key
    const char* written_at_open;
    const char* shown;
    const char* stored_after;
  };
  const Case cases[] = {{nullptr, "EN-US", "English", "EN-US"},
                        {"FR", "FR", "English", "EN-US"},
                        {"ZH-TW", "ZH-TW", "中文(繁体)", "ZH-TW"}};
  jwbase::ConfigImpl& app = jwbase::AppConfig();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    app.RemoveBranch("main.Language");
    if (c.stored != nullptr) {
      app.SetValue("main.Language", c.stored);
    }
    ConfigWindow& window = Open(ConfigWindow::kGeneralPage);
    EXPECT_EQ(app.GetString("main.Language"), c.written_at_open);
    EXPECT_EQ(General().language().currentText().toStdString(), c.shown);
    EXPECT_EQ(General().language().count(), 3);
    EXPECT_FALSE(window.apply().isEnabled());
    window.ApplyAll();
    EXPECT_EQ(app.GetString("main.Language"), c.stored_after);
  }
  // Choosing a language is a change to apply.
  ConfigWindow& window = Open(ConfigWindow::kGeneralPage);
  General().language().setCurrentIndex(1);
  Q_EMIT General().language().activated(1);
  EXPECT_TRUE(window.apply().isEnabled());
  Click(window.apply());
  EXPECT_EQ(app.GetString("main.Language"), "ZH-CN");
}

// The per-user options follow the user's settings; the task-bar option is the application's.
TEST_F(BasicConfigPanelTest, WindowOptionsAreTheUsersAndTheTaskBarOptionTheApplications) {
  SignIn();
  client_.config.SetUserValue("main.auto-hide", false);
  ConfigWindow& window = Open(ConfigWindow::kGeneralPage);
  EXPECT_TRUE(General().top_most().isChecked());
  EXPECT_FALSE(General().auto_hide().isChecked());
  EXPECT_FALSE(General().no_task_bar().isChecked());
  Click(General().auto_hide());
  Click(General().no_task_bar());
  Click(window.apply());
  EXPECT_EQ(User("main.auto-hide"), "1");
  EXPECT_EQ(jwbase::AppConfig().GetString("main.no-sys-taskbar"), "1");
  EXPECT_EQ(jwbase::UserConfig().GetString("user-4711.main.no-sys-taskbar"), "");
}

// Before log-in the options belong to no user: they read false, and what they write never
// reaches a user's settings, neither the store of the next user nor a file.
TEST_F(BasicConfigPanelTest, WithoutAUserNothingReachesAUsersSettings) {
  SignIn();
  client_.config.SetUserValue("main.top-most", false);
  client_.config.Reset(/*save=*/true);
  const std::string file =
      testing_support::ReadFileBytes(client_.home.path() / "data" / "Zarn" / "kerv4711.conf");
  ASSERT_NE(file.find("top-most"), std::string::npos);

  ConfigWindow& window = Open(ConfigWindow::kGeneralPage);
  EXPECT_FALSE(General().top_most().isChecked());
  EXPECT_FALSE(General().auto_hide().isChecked());
  Click(General().top_most());
  Click(General().auto_hide());
  Click(window.ok());
  client_.config.Save();
  EXPECT_EQ(testing_support::ReadFileBytes(client_.home.path() / "data" / "Zarn" / "kerv4711.conf"),
            file);
  SignIn();
  EXPECT_FALSE(client_.config.GetBool("main.top-most")) << "the user's own value";
  EXPECT_TRUE(client_.config.GetBool("main.auto-hide")) << "the default";
}

// Ticked, the start with the session writes the user's entry that runs this program in the
// background; unticked, it goes again.
TEST_F(BasicConfigPanelTest, TheAutostartEntryRunsTheProgramInTheBackground) {
  SignIn();
  ConfigWindow& window = Open(ConfigWindow::kGeneralPage);
  ASSERT_FALSE(General().auto_run().isChecked());
  Click(General().auto_run());
  Click(window.apply());
  const std::string entry = testing_support::ReadFileBytes(UserEntry());
  const std::string exec =
      "\nExec=" + platform::DesktopExecLine({platform::ProgramFilePath().string(), "/background"}) +
      "\n";
  EXPECT_NE(entry.find(exec), std::string::npos) << entry;
  EXPECT_TRUE(General().auto_run().isChecked());

  Click(General().auto_run());
  Click(window.apply());
  EXPECT_FALSE(std::filesystem::exists(UserEntry()));
  EXPECT_FALSE(General().auto_run().isChecked());
}

// An entry of the machine's serves every user: unticking hides it for this user with an entry
// of the user's own and leaves the machine's file alone, and the option stays unticked.
TEST_F(BasicConfigPanelTest, UntickingMasksTheMachinesEntry) {
  const std::filesystem::path system = client_.home.path() / "system" / "autostart";
  std::filesystem::create_directories(system);
  const std::string text = "[Desktop Entry]\nType=Application\nExec=/usr/bin/zarn /background\n";
  testing_support::WriteFileBytes(system / "Zarn.desktop", text);
  SignIn();
  ConfigWindow& window = Open(ConfigWindow::kGeneralPage);
  ASSERT_TRUE(General().auto_run().isChecked());
  Click(General().auto_run());
  Click(window.apply());
  EXPECT_FALSE(General().auto_run().isChecked()) << "after the reload";
  EXPECT_NE(testing_support::ReadFileBytes(UserEntry()).find("\nHidden=true\n"), std::string::npos);
  EXPECT_EQ(testing_support::ReadFileBytes(system / "Zarn.desktop"), text);
  EXPECT_FALSE(platform::IsAutostartSet("Zarn"));
}

}  // namespace
}  // namespace jwtalk
