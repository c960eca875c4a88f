// The story item's layout in picture and video story windows, on a real item of a real feed
// session: the part under the content starts 6 pixels under the content or under the head
// picture, whichever reaches lower.
#include "feed/pic_video_layout.h"

#include "ctrls/async_head.h"
#include "feed/feed_ctrl.h"
#include "feed/feed_info_panel.h"
#include "feed/table_ctrl.h"
#include "feed_items_env.h"
#include "support/wait_until.h"
#include "ui/ctrl_pos.h"

#include <QRect>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace feed_items_test {
namespace {

using namespace std::chrono_literals;
using jwtalk::Feed;

constexpr int64_t kActor = -100007;

// A status story whose text is `lines` lines long.
Feed StatusOfLines(int lines) {
  Feed feed = feed_test::Story(21, "s_21_502_7", kActor);
  feed.actorname = "Ann Lee";
  feed.canlike = true;
  std::string text = "<table><tr><td><font>first line</font>";
  for (int i = 1; i < lines; ++i) {
    text += "<br/><font>line " + std::to_string(i + 1) + "</font>";
  }
  feed.SetHtmlTemplate(text + "</td></tr></table>");
  return feed;
}

// An item laid out the way the picture and video story windows lay theirs out.
class PicVideoItem final : public jwtalk::FeedCtrl {
 public:
  using FeedCtrl::FeedCtrl;
  int LayoutParts() override { return jwtalk::LayoutPicVideoParts(*this); }
};

TEST_F(FeedItemsTest, PicVideoLayoutStartsTheBarSixUnderTheContentOrUnderTheHeadPicture) {
  struct Case {
    const char* name;
    int lines;
    int head_ends_below_content;  // pixels; nothing moves the head when 0
    int bar_under_content;        // the gap from the content's bottom to the bar's top
  };
  // The content ends 20 above the head picture's bottom: the bar starts 6 under the picture;
  // a content that ends lower takes the bar 6 under itself.
  const Case cases[] = {{"short content beside a taller head", 1, 20, 26},
                        {"content reaching below the head", 12, 0, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PicVideoItem item(StatusOfLines(c.lines), session.get());
    item.resize(420, 200);
    item.show();
    ASSERT_NE(item.head(), nullptr);
    ASSERT_NE(item.info_panel(), nullptr);
    // Its own first layout: nothing of the generic item's layout came before it.
    ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
        [&] { return item.sizeHint().height() > 0 && item.height() == item.sizeHint().height(); },
        5s));
    const QRect content = item.content().geometry();
    EXPECT_EQ(content.height(), item.content().GetStdSize().height());
    EXPECT_GT(content.height(), 1);
    if (c.head_ends_below_content != 0) {
      const int head_top = content.bottom() + 1 + c.head_ends_below_content - 38;
      ui::Pos(*item.head()).LeftPos(9, 38).TopPos(head_top, 38);
    }
    const int height = jwtalk::LayoutPicVideoParts(item);
    const QRect head = item.head()->geometry();
    const QRect laid = item.content().geometry();
    const QRect bar = item.info_panel()->geometry();
    EXPECT_EQ(laid.top(), 11);
    EXPECT_EQ(laid.left(), head.right() + 1 + 10);
    EXPECT_EQ(laid.right(), item.width() - 1 - 10);
    EXPECT_EQ(laid.height(), item.content().GetStdSize().height());
    if (c.head_ends_below_content != 0) {
      EXPECT_EQ(head.bottom() - laid.bottom(), c.head_ends_below_content);
    } else {
      EXPECT_GT(laid.bottom(), head.bottom());
    }
    EXPECT_EQ(bar.top() - (laid.bottom() + 1), c.bar_under_content);
    EXPECT_EQ(bar.left(), laid.left() + 8);
    EXPECT_EQ(bar.right(), item.width() - 1 - 26);
    EXPECT_EQ(bar.height(), item.info_height());
    EXPECT_EQ(height, bar.bottom() + 1 + 4) << "no comment list: the bar and its gap end it";
  }
}

}  // namespace
}  // namespace feed_items_test
