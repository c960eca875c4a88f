// Pictures of the feeds tab for a person to look at, on an X server of its own with the
// built-in skin: stories of the feed database with their counts, the forward tab of one friend
// and an empty category with its picture, in English and Chinese. The panel is the main
// window's, and the stories are drawn with the language's shipped templates, the escapers and
// the story objects, as start-up and the sign-on set them up.

#include "appdata/default_skin.h"
#include "appdata/translation_catalogue.h"
#include "config/config_impl.h"
#include "feed/feed_ctrl.h"
#include "feed/table_ctrl.h"
#include "feed_panel_env.h"
#include "mainwnd/main_panel_feeds.h"
#include "mainwnd/main_window.h"
#include "registered_escapers.h"
#include "social/feed_templates.h"
#include "support/builtin_skin.h"
#include "support/fixtures.h"
#include "support/screenshot.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace mainwnd_test {
namespace {

using namespace std::chrono_literals;

class FeedScreens : public FeedPanelTest {
 protected:
  // The language's shipped templates where the feed session reads them, and a session of the
  // language, as the sign-on makes one.
  void UseSessionOfLanguage(const char* language) {
    const std::string name = jwtalk::TemplateFileName(language);
    const std::filesystem::path installed = jwtalk::FeedSession::GetTemplateFilePath(name);
    ASSERT_FALSE(installed.empty());
    std::filesystem::create_directories(installed.parent_path());
    std::filesystem::copy_file(testing_support::FixturePath("../../data") / name, installed,
                               std::filesystem::copy_options::overwrite_existing);
    client.feed_session = nullptr;
    session = std::make_unique<jwtalk::FeedSession>(this);
    client.feed_session = session.get();
    ASSERT_FALSE(session->GetTemplates()->templates().empty()) << installed;
  }

  // The main window signed in, on its feeds tab.
  void ShowMainWindow() {
    auto main = std::make_unique<jwtalk::MainWindow>(client, 0, 0);
    main->OnLogin("1000@chat.zarn.im");
    main->show();
    panel = dynamic_cast<jwtalk::MainPanel*>(main->content());
    window = std::move(main);
    ASSERT_NE(panel, nullptr);
  }

  void Shoot(const char* language, int code, const std::string& suffix) {
    jwtalk::EnsureEscapers();
    ::RegisterTableCtrlType();  // the stories' pictures, as start-up registers them
    jwbase::AppConfig().SetValue("main.Language", language);
    appdata::SetCurrentLanguage(code);
    testing_support::UseBuiltInSkin();
    UseSessionOfLanguage(language);
    contacts.model->GetSelf()->name = "Alexandra Wu";
    jwtalk::Feed liked = Status(1, 7, 1000, "Lunch by the lake, anyone? 湖边午餐，有人一起吗？");
    liked.replycount = 4;
    liked.likescount = 12;
    StoreRow(liked);
    StoreRow(Status(2, 8, 2000, "Finally finished the marathon. 终于跑完马拉松了！"));
    StoreRow(Story(3, 7, 1500, 7, 701, "New photos from the trip"));
    client.state = 1;
    client.config.SetUserValue("main-tab-index", jwtalk::kFeedsTab);
    ShowMainWindow();
    const auto settle = [] { testing_support::WaitUntilProcessingEvents([] { return false; }, 700ms); };
    settle();
    ASSERT_TRUE(testing_support::SaveWindowPng(*window, "feeds_all_" + suffix));
    int stories = 0;
    for (const QWidget* child : window->findChildren<QWidget*>()) {
      if (const auto* item = dynamic_cast<const jwtalk::FeedCtrl*>(child)) {
        ++stories;
        const jwtalk::Feed& story = item->feed();
        EXPECT_FALSE(story.htmltpl.empty() && story.template_.empty())
            << "story " << story.id << " is drawn through its kind's template";
      }
    }
    EXPECT_EQ(stories, 3);
    session->SignalForwardToBuddy(7, "  Friend Seven  ");
    settle();
    ASSERT_TRUE(testing_support::SaveWindowPng(*window, "feeds_forward_" + suffix));
    panel->feeds().category_tabs().SetActiveTab(jwtalk::kShareFeeds);
    settle();
    ASSERT_TRUE(testing_support::SaveWindowPng(*window, "feeds_share_empty_" + suffix));
    window.reset();
    appdata::SetCurrentLanguage(appdata::kLangEnUs);
  }
};

TEST_F(FeedScreens, English) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({}));
    return;
  }
  Shoot("EN-US", appdata::kLangEnUs, "en");
}

TEST_F(FeedScreens, Chinese) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({}));
    return;
  }
  Shoot("ZH-CN", appdata::kLangZhCnUtf8, "zh_cn");
}

}  // namespace
}  // namespace mainwnd_test
