// The notification page over a real per-user store: its rows, their check boxes and the two
// modes.

#include "mainwnd/notify_config_panel.h"

#include "appdata/translation_catalogue.h"
#include "config/config_impl.h"
#include "config/user_config_manager.h"
#include "settings_test_env.h"

#include <QHeaderView>

namespace jwtalk {
namespace {

using mainwnd_test::SettingsTest;
using Changes = std::vector<std::pair<std::string, std::string>>;

class NotifyConfigPanelTest : public SettingsTest {
 protected:
  NotifyConfigPanelTest() { client_.state = 1; }
  NotifyConfigPanel& Notify() { return PageOf<NotifyConfigPanel>(ConfigWindow::kNotifyPage); }
  // Each row as "name key ticked".
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int row = 0; row < Notify().row_count(); ++row) {
      ctrls::ConfigOptionN& option = Notify().row_option(row);
      rows.push_back(Notify().RowName(row).toStdString() + " " + option.key + " " +
                     (option.isChecked() ? "1" : "0"));
    }
    return rows;
  }
};

std::string Name(const char* key) { return appdata::Translate(key); }

// A fresh user has a row for each of the five chat categories, in key order, all ticked, and
// customised notifications.
TEST_F(NotifyConfigPanelTest, AFreshUserSeesTheFiveChatCategoriesTicked) {
  SignIn();
  Open(ConfigWindow::kNotifyPage);
  EXPECT_EQ(Rows(),
            (std::vector<std::string>{
                Name("Friends' messages") + " user-4711.notify.block-im-friend-chat 1",
                Name("Friends' notifications") + " user-4711.notify.block-im-friend-notify 1",
                Name("Friends' online") + " user-4711.notify.block-im-friend-online 1",
                Name("New friend requests") + " user-4711.notify.block-im-friend-request 1",
                Name("Friends' recent updates") + " user-4711.notify.block-im-friend-status 1"}));
  EXPECT_EQ(Notify().mode().index(), NotifyConfigPanel::kCustomMode);
  EXPECT_TRUE(Notify().list().isEnabled());
  EXPECT_EQ(Notify().list().columnCount(), 2);
  EXPECT_TRUE(Notify().list().horizontalHeader()->isHidden());
  EXPECT_FALSE(Notify().list().showGrid());
  EXPECT_EQ(Notify().list().rowHeight(0), Notify().fontMetrics().height() + 7);
}

// A stored block of a category of the table adds its row, unticked; ticking it stores that
// the category is shown. A category the table does not know adds no row, and every later row
// keeps its own setting.
TEST_F(NotifyConfigPanelTest, StoredCategoriesAddRowsAndUnknownOnesNone) {
  SignIn();
  client_.config.SetUserValue("notify.block-album", std::string("1"));
  client_.config.SetUserValue("notify.block-im-friend-bogus", std::string("1"));
  client_.config.SetUserValue("notify.block-im-friend-notify", std::string("1"));
  client_.config.SetUserValue("notify.block-all", std::string("1"));
  client_.config.SetUserValue("notify.block-app", std::string("1"));
  ConfigWindow& window = Open(ConfigWindow::kNotifyPage);
  EXPECT_EQ(Rows(),
            (std::vector<std::string>{
                Name("Photos") + " user-4711.notify.block-album 0",
                Name("Friends' messages") + " user-4711.notify.block-im-friend-chat 1",
                Name("Friends' notifications") + " user-4711.notify.block-im-friend-notify 0",
                Name("Friends' online") + " user-4711.notify.block-im-friend-online 1",
                Name("New friend requests") + " user-4711.notify.block-im-friend-request 1",
                Name("Friends' recent updates") + " user-4711.notify.block-im-friend-status 1"}));
  Click(Notify().row_option(0));
  RecordUserChanges();
  Click(window.apply());
  EXPECT_EQ(User("notify.block-album"), "0");
  EXPECT_EQ(user_changes_.front(),
            (std::pair<std::string, std::string>{"user-4711.notify.block-album", "0"}))
      << "only the changed row writes, before the mode";
  EXPECT_EQ(user_changes_.size(), 3u);
  EXPECT_EQ(User("notify.block-im-friend-notify"), "1");
}

// Quiet mode disables the list, which keeps its marks, and stores that nothing pops up; the
// other mode stores the opposite, "quiet.enable" first.
TEST_F(NotifyConfigPanelTest, TheModesStoreTheirTwoKeys) {
  SignIn();
  ConfigWindow& window = Open(ConfigWindow::kNotifyPage);
  Choose(Notify().mode(), NotifyConfigPanel::kQuietMode);
  EXPECT_FALSE(Notify().list().isEnabled());
  EXPECT_TRUE(Notify().row_option(0).isChecked());
  RecordUserChanges();
  Click(window.apply());
  EXPECT_EQ(user_changes_,
            (Changes{{"user-4711.notify.block-custom", "0"}, {"user-4711.quiet.enable", "1"}}));
  EXPECT_EQ(Notify().mode().index(), NotifyConfigPanel::kQuietMode) << "reloaded";
  EXPECT_FALSE(window.apply().isEnabled()) << "Apply ends disabled, after its reload";

  user_changes_.clear();
  Choose(Notify().mode(), NotifyConfigPanel::kCustomMode);
  EXPECT_TRUE(Notify().list().isEnabled());
  Click(window.ok());
  EXPECT_EQ(user_changes_,
            (Changes{{"user-4711.quiet.enable", "0"}, {"user-4711.notify.block-custom", "1"}}));
}

// The Chinese texts of the switch have a third line between the two modes; the page offers the
// two modes, each under its own text.
TEST_F(NotifyConfigPanelTest, InChineseTheTwoModesKeepTheirMeaning) {
  appdata::SetCurrentLanguage(appdata::kLangZhCnUtf8);
  SignIn();
  ConfigWindow& window = Open(ConfigWindow::kNotifyPage);
  appdata::SetCurrentLanguage(appdata::kLangEnUs);
  ASSERT_EQ(Notify().mode().count(), 2);
  EXPECT_EQ(Notify().mode().CaseText(NotifyConfigPanel::kQuietMode), "安静模式");
  EXPECT_EQ(Notify().mode().CaseText(NotifyConfigPanel::kCustomMode), "定制不同类别提醒");
  Choose(Notify().mode(), NotifyConfigPanel::kQuietMode);
  Choose(Notify().mode(), NotifyConfigPanel::kCustomMode);
  EXPECT_TRUE(Notify().list().isEnabled());
  Click(window.ok());
  EXPECT_EQ(User("quiet.enable"), "0");
  EXPECT_EQ(User("notify.block-custom"), "1");
}

// Without a user the page has no rows and writes nothing.
TEST_F(NotifyConfigPanelTest, WithoutAUserThereAreNoRowsAndNoWrites) {
  client_.state = 0;
  ConfigWindow& window = Open(ConfigWindow::kNotifyPage);
  EXPECT_EQ(Notify().row_count(), 0);
  RecordUserChanges();
  Click(window.ok());
  EXPECT_TRUE(user_changes_.empty());
}

}  // namespace
}  // namespace jwtalk
