// The stand-in content of a news-feed toast: the item's rich text, as high as the text.

#include "notify/feed_text_toast_ctrl.h"

#include "social/feed.h"
#include "social/feed_xml.h"
#include "support/qt_widget_app.h"
#include "ui/rich_text_view.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The name and title elements supply the values for {{name}} and {{title}} in the template. The
// title goes into the XML as it stands, so a caller must not pass characters that XML reserves,
// such as < or &.
jwtalk::Feed StoryWithTitle(const std::string& title) {
  jwtalk::Feed feed;
  feed.biz = "blog-7";
  feed.content = "<xfe:f xmlns:xfe=\"" + jwtalk::FeedNamespace() +
                 "\"><xfe:name>王小明</xfe:name><xfe:title>" + title + "</xfe:title></xfe:f>";
  feed.SetTemplate("[* {{name}}] 发表了日志 {{title}}");
  return feed;
}

TEST(FeedTextToastCtrl, ShowsTheItemsTextAtItsHeightUpToThreeHundred) {
  testing_support::EnsureWidgetApp();
  const jwtalk::Feed feed = StoryWithTitle("周末去爬山");
  const auto ctrl = jwtalk::MakeFeedToastCtrl(feed);
  auto* view = dynamic_cast<ui::RichTextView*>(ctrl->widget());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->toPlainText(), QStringLiteral("王小明 发表了日志 周末去爬山"));
  EXPECT_EQ(view->width(), 230);
  EXPECT_EQ(view->sizeHint(), view->size()) << "the toast's list sizes it by its hint";
  EXPECT_FALSE(ctrl->IsBusy());
  // Compared with a freshly built story, which shows that making the control left the caller's
  // template as it was.
  EXPECT_EQ(feed.template_, StoryWithTitle("周末去爬山").template_) << "the record is untouched";

  std::string long_title;
  // Six characters 400 times make 2400, far more than 300 pixels of height can show at a width of
  // 230, so the limit decides the height.
  for (int i = 0; i < 400; ++i) long_title += "很长的标题 ";
  const auto tall = jwtalk::MakeFeedToastCtrl(StoryWithTitle(long_title));
  EXPECT_EQ(tall->widget()->height(), 300);
  EXPECT_LT(view->height(), 300);
}

}  // namespace
