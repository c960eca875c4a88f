// Pictures of the feeds tab for a person to look at, on an X server of its own with the
// built-in skin: stories of the feed database with their counts, the forward tab of one friend
// and an empty category with its picture, in English and Chinese.

#include "appdata/default_skin.h"
#include "appdata/translation_catalogue.h"
#include "config/config_impl.h"
#include "feed_panel_env.h"
#include "mainwnd/main_panel_feeds.h"
#include "support/screenshot.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

namespace mainwnd_test {
namespace {

using namespace std::chrono_literals;

class FeedScreens : public FeedPanelTest {
 protected:
  void Shoot(const char* language, int code, const std::string& suffix) {
    jwbase::AppConfig().SetValue("main.Language", language);
    appdata::SetCurrentLanguage(code);
    appdata::RegisterDefaultSkinImages();
    contacts.model->GetSelf()->name = "Alexandra Wu";
    jwtalk::Feed liked = Status(1, 7, 1000, "Lunch by the lake, anyone? 湖边午餐，有人一起吗？");
    liked.replycount = 4;
    liked.likescount = 12;
    StoreRow(liked);
    StoreRow(Status(2, 8, 2000, "Finally finished the marathon. 终于跑完马拉松了！"));
    StoreRow(Story(3, 7, 1500, 7, 701, "New photos from the trip"));
    MakePanel();
    const auto settle = [] { testing_support::WaitUntilProcessingEvents([] { return false; }, 700ms); };
    settle();
    ASSERT_TRUE(testing_support::SaveWindowPng(*window, "feeds_all_" + suffix));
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
