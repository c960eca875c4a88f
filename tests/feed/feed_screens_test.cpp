// Pictures of the story views for a person to look at, with the built-in skin, in English and
// Chinese, on an X server of their own.

#include "appdata/default_skin.h"
#include "appdata/text_colors_and_menu.h"
#include "appdata/translation_catalogue.h"
#include "feed/feed_reply_edit_panel.h"
#include "feed_test_env.h"
#include "skin/bind/menu_style.h"
#include "skin/bind/skin_items.h"
#include "skin/framework_colors.h"
#include "support/screenshot.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

void LoadBuiltInSkin() {
  skin::InstallSkinBindings();
  skin::InstallMenuStyle();
  appdata::InstallTextColorsAndMenuStyle();
  appdata::RegisterDefaultSkinImages();
  skin::ApplyFrameworkColors();
}

class FeedScreens : public testing::TestWithParam<int> {};

TEST_P(FeedScreens, ACommentBoxAddressedToAFriend) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  feed_test::FakeFeedClient client;
  LoadBuiltInSkin();
  feed_test::LanguageScope language(GetParam());
  jwtalk::FeedReplyEditPanel panel;
  panel.SetClient(&client);
  skin::ApplySkin<QWidget>(&panel.edit(), "feed_reply_edit");
  skin::ApplySkin<ctrls::Button>(&panel.button(), "reply_button");
  panel.resize(430, panel.GetStdSize().height());
  panel.edit().SetReplyTo(5000000000, "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E");  // 王小明
  QTest::keyClicks(&panel.edit(), QStringLiteral("see you at eight "));
  panel.edit().InsertEmoticon(0);
  ASSERT_TRUE(testing_support::SaveWindowPng(
      panel, GetParam() == appdata::kLangEnUs ? "feed_comment_box_en" : "feed_comment_box_zh"));
}

INSTANTIATE_TEST_SUITE_P(Languages, FeedScreens,
                         testing::Values(appdata::kLangEnUs, appdata::kLangZhCnUtf8),
                         [](const testing::TestParamInfo<int>& info) {
                           return info.param == appdata::kLangEnUs ? "English" : "Chinese";
                         });

}  // namespace
