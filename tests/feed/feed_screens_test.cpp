// Pictures of the story views for a person to look at, with the built-in skin, in English and
// Chinese, on an X server of their own.

#include "appdata/translation_catalogue.h"
#include "feed/feed_reply_edit_panel.h"
#include "feed/feed_reply_list.h"
#include "feed_escapers.h"
#include "feed_test_env.h"
#include "skin/bind/skin_items.h"
#include "support/builtin_skin.h"
#include "support/screenshot.h"
#include "support/wait_until.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

void LoadBuiltInSkin() {
  (void)jwtalk::TestEscapers();  // the comments' times go through "x-time", as at start-up
  testing_support::UseBuiltInSkin();
}

class FeedScreens : public testing::TestWithParam<int> {};

TEST_P(FeedScreens, ACommentBoxAddressedToAFriend) {
  // The first pass only runs this same test again on Xvfb and returns; everything below runs in
  // that child, where InScreenChild() is true.
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  feed_test::FakeFeedClient client;
  // The skin is loaded before ApplySkin asks for its items by name further down.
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
  // Each language saves under its own file name, so the second run does not overwrite the picture
  // of the first.
  ASSERT_TRUE(testing_support::SaveWindowPng(
      panel, GetParam() == appdata::kLangEnUs ? "feed_comment_box_en" : "feed_comment_box_zh"));
}

TEST_P(FeedScreens, AStatusWithThreeCommentsAndTheCommentBox) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({.window_manager = true}));
    return;
  }
  feed_test::FakeFeedClient client;
  LoadBuiltInSkin();
  feed_test::LanguageScope language(GetParam());
  jwtalk::Feed story;
  // StoredComment copies the story's id and biz into each reply, so both are set before the
  // replies are made.
  story.actor = 5;
  story.id = 9;
  story.biz = "1_9_502_5";
  story.replycount = 3;
  jwtalk::FeedReplyList list(&story, nullptr, &client);
  const std::vector<jwtalk::FeedReply> replies = {
      feed_test::StoredComment(story, 1, "Looks great!"),
      feed_test::StoredComment(story, 2,
                               "\xE4\xB8\x8B\xE6\xAC\xA1\xE4\xB8\x80\xE8\xB5\xB7\xE5\x8E\xBB"),
      feed_test::StoredComment(story, 3, "See you on Sunday (\xE5\xBE\xAE\xE7\xAC\x91)")};
  list.AddReplies(replies);
  // The picture waits until no reply is pending, because the height is taken from sizeHint() below
  // and has to count the added rows. If 20 s pass first, the test ends without a picture.
  ASSERT_TRUE(
      testing_support::WaitUntilProcessingEvents([&] { return list.pending_count() == 0; }, 20s));
  // Shown before the resize, so that sizeHint() is asked with the panel already in place.
  list.ShowReplyPanel(true);
  list.resize(430, list.sizeHint().height());
  ASSERT_TRUE(testing_support::SaveWindowPng(
      list, GetParam() == appdata::kLangEnUs ? "feed_comment_list_en" : "feed_comment_list_zh"));
}

INSTANTIATE_TEST_SUITE_P(Languages, FeedScreens,
                         testing::Values(appdata::kLangEnUs, appdata::kLangZhCnUtf8),
                         [](const testing::TestParamInfo<int>& info) {
                           // The returned word becomes part of the test's name, so it has to be
                           // unique within the suite and made of plain letters or digits.
                           return info.param == appdata::kLangEnUs ? "English" : "Chinese";
                         });

}  // namespace
