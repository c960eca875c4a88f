// Pictures of the signed-in window for a person to look at, on an X server of its own with the
// built-in skin: the friends tab with English and Chinese names, the own status being edited and
// accepted, the publish panel, and the search popup with and without matches, narrowed by more keys
// and widened again, in English and Chinese.

#include "appdata/default_skin.h"
#include "appdata/translation_catalogue.h"
#include "config/config_impl.h"
#include "contacts_test_env.h"
#include "fake_main_wnd_client.h"
#include "mainwnd/main_panel.h"
#include "mainwnd/main_window.h"
#include "storage/buddy.h"
#include "support/builtin_skin.h"
#include "support/screenshot.h"
#include "support/wait_until.h"
#include "support/whole_text.h"

#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using mainwnd_test::FakeMainWndClient;

void Settle() {
  testing_support::WaitUntilProcessingEvents([] { return false; }, 700ms);
}

void ShootFriends(const char* language, int code, const std::string& suffix) {
  FakeMainWndClient client;
  contacts::TestClient contacts;
  client.contacts = &contacts;
  jwbase::AppConfig().SetValue("main.Language", language);
  appdata::SetCurrentLanguage(code);
  testing_support::UseBuiltInSkin();
  contacts.model->GetSelf()->name = "Alexandra Wu";
  const bool chinese = code == appdata::kLangZhCnUtf8;
  contacts.model->GetSelf()->SetStatusText(chinese ? "周末去爬山" : "Climbing this weekend");
  const std::pair<const char*, int> friends[] = {{"Anna Smith", 1}, {"张三", 2}, {"李小龙", 1},
                                                 {"Bob Miller", 0}, {"王芳", 0}, {"Zhao Lei", 1}};
  int id = 7;
  for (const auto& [name, show] : friends) {
    Buddy* buddy = contacts.Add(id++, name, {id % 2 == 0 ? "Colleagues" : "同学"});
    contacts.SetPresence(buddy, show);
  }
  (void)client.config.SetUser("1000");
  client.config.SetUserValue("main-tab-index", kFriendsTab);
  client.state = 1;
  {
    MainWindow window(client, 0, 0);
    window.OnLogin("1000@chat.zarn.im");
    window.show();
    auto* panel = dynamic_cast<MainPanel*>(window.content());
    ASSERT_NE(panel, nullptr);
    Settle();  // the first fill
    contacts::BuddyTree* tree = panel->category_tree(kMyFriends);
    for (int line = tree->GetLineCount() - 1; line > 0; --line) tree->Open(tree->GetLineNode(line));
    Settle();
    ASSERT_TRUE(testing_support::SaveWindowPng(window, "mainpanel_friends_" + suffix));
    // The own status opened for editing, then the accepted text under the name.
    MainPanelSelf& self = panel->self_area();
    self.OpenStatusEditor();
    const char* status =
        chinese ? "周一回来，带好多照片给大家看看 (微笑)" : "Back on Monday with photos (微笑)";
    self.status_editor().editor().setPlainText(QString::fromUtf8(status));
    Settle();
    ASSERT_TRUE(testing_support::SaveWindowPng(window, "mainpanel_status_edit_" + suffix));
    QTest::keyClick(&self.status_editor().editor(), Qt::Key_Return);
    Settle();
    ASSERT_TRUE(testing_support::SaveWindowPng(window, "mainpanel_status_" + suffix));
    // Too long for its line: it ends in an ellipsis there, and the tip has it whole.
    auto* status_line = dynamic_cast<QTextEdit*>(self.signature_display().display());
    ASSERT_NE(status_line, nullptr);
    EXPECT_TRUE(status_line->toPlainText().endsWith(QChar(0x2026)))
        << status_line->toPlainText().toStdString();
    EXPECT_TRUE(testing_support::ShowsItsWholeText(*status_line));
    EXPECT_EQ(status_line->toolTip().toStdString(), status);
    // The publish panel open under the title band; it stays only while it holds the focus.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    panel->ShowPubStatusPanel();
    panel->pub_status_panel().edit().setPlainText(
        QString::fromUtf8(chinese ? "新照片上传了，快来看看" : "New photos are up, come and see"));
    Settle();
    ASSERT_TRUE(panel->pub_status_panel().isVisible());
    ASSERT_TRUE(testing_support::SaveWindowPng(window, "mainpanel_pub_status_" + suffix));
    panel->HidePubStatusPanel();
    panel->search_edit().setFocus();
    QTest::keyClicks(&panel->search_edit(), "z");
    Settle();
    ASSERT_TRUE(
        testing_support::SaveWindowPng(panel->search_window(), "mainpanel_search_" + suffix));
    // Narrowed to one friend, then back: the rows that still match stay in the list.
    QTest::keyClicks(&panel->search_edit(), "hao");
    Settle();
    ASSERT_TRUE(
        testing_support::SaveWindowPng(panel->search_window(), "mainpanel_search_zhao_" + suffix));
    for (int i = 0; i < 3; ++i) QTest::keyClick(&panel->search_edit(), Qt::Key_Backspace);
    Settle();
    ASSERT_TRUE(
        testing_support::SaveWindowPng(panel->search_window(), "mainpanel_search_back_" + suffix));
    panel->ClearFriendSearch();
    QTest::keyClicks(&panel->search_edit(), "qqq");
    Settle();
    ASSERT_TRUE(
        testing_support::SaveWindowPng(panel->search_window(), "mainpanel_search_none_" + suffix));
    window.hide();
  }
  appdata::SetCurrentLanguage(appdata::kLangEnUs);
}

TEST(MainPanelScreens, FriendsTabAndSearch) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  ShootFriends("EN-US", appdata::kLangEnUs, "en");
  ShootFriends("ZH-CN", appdata::kLangZhCnUtf8, "zh_cn");
}

}  // namespace
}  // namespace jwtalk
