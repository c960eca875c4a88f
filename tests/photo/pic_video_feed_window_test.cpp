// The photo and video story windows on stories without a session: the panel each kind gets,
// the comment pane's fold, the window fitted around its picture, paging through a story of
// several photos, and the photo item's caption.
#include "photo/pic_video_feed_window.h"

#include "base/image_downloader.h"
#include "ctrls/async_head.h"
#include "feed/feed_info_panel.h"
#include "feed/work_area.h"
#include "photo/feed_image_pannel.h"
#include "photo/feed_multi_image_pannel.h"
#include "photo/image_view_ctrl.h"
#include "photo/pic_feed_ctrls.h"
#include "photo_test_env.h"
#include "skin/bind/skin_items.h"
#include "support/wait_until.h"
#include "ui/ctrl_pos.h"
#include "viewer_env.h"

#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using photo_test::EncodedPicture;
using testing_support::HttpTestResponse;
using testing_support::WaitUntilProcessingEvents;

// Clicks the centre, worked out from the present size, so the widget must already be laid out.
void Click(QWidget& widget) {
  QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(widget.width() / 2, widget.height() / 2));
}

// Opens story windows on pictures from the local server. Pictures that a test needs at once are
// put in the image cache first, and held_ keeps them there.
class PicVideoFeedWindowTest : public ::testing::Test {
 protected:
  // A picture served under `path`, already in the image cache when `cached`.
  std::string Picture(const std::string& path, int width, int height, bool cached = true) {
    HttpTestResponse picture;
    picture.body = EncodedPicture(width, height, QColor(60, 140, 90), "PNG");
    // An uncached picture is only served, not fetched, and its delay leaves time to look at the
    // window before it arrives.
    if (!cached) {
      picture.delay = 300ms;
    }
    env_.server.Serve(path, picture);
    const std::string url = env_.server.Url(path);
    if (cached) {
      held_.push_back(jwbase::GetCachedImageDownloader().Get(url));
      jwbase::ImageEntry& entry = *held_.back();
      EXPECT_TRUE(WaitUntilProcessingEvents([&] { return !entry.image.isNull(); }, 20s));
    }
    return url;
  }
  Feed Story(int stype, const std::string& big) {
    Feed story = env_.story;
    story.stype = stype;
    story.biz = "s_" + std::to_string(stype);
    story.albumid = 77;
    // The small picture comes from the environment, which serves it for its own pids; the big one
    // is up to the test.
    story.image = env_.server.Url("/small/p1.png");
    story.bigimage = big;
    return story;
  }

  photo_test::ViewerEnv env_{3};
  std::vector<jwbase::CacheRef<jwbase::ImageEntry>> held_;
};

TEST_F(PicVideoFeedWindowTest, EachPhotoKindGetsItsPanelAndItemAndThePaneFoldsByFourHundred) {
  const std::string big = Picture("/big/one.png", 300, 200);
  for (const int stype : {103, 104, 701, 702, 703, 704}) {
    SCOPED_TRACE(stype);
    PicFeedWindow window(Story(stype, big), nullptr, &env_.manager);
    // These two kinds get the paging panel. It is itself a FeedImagePannel, so the second cast
    // below holds for all six.
    const bool several = stype == 702 || stype == 703;
    EXPECT_EQ(dynamic_cast<FeedMultiImagePannel*>(&window.content_pannel()) != nullptr, several);
    EXPECT_NE(dynamic_cast<FeedImagePannel*>(&window.content_pannel()), nullptr);
    EXPECT_NE(dynamic_cast<PicFeedCtrlBase*>(&window.story_ctrl()), nullptr);
    window.ShowAt(std::nullopt);
    ASSERT_TRUE(window.pane_shown());
    EXPECT_FALSE(window.story_list().isHidden());
    // The key ending in toshow belongs to the open pane, and the plain key to the folded one.
    EXPECT_EQ(skin::GetSkinItemKey(&window.toggle_button()), "chat_muc_list_toggle_toshow");
    const int shown = window.width();

    Click(window.toggle_button());
    EXPECT_FALSE(window.pane_shown());
    // The pane's 400 come off the window's width, and the second click must give back exactly the
    // same amount.
    EXPECT_EQ(window.width(), shown - 400);
    EXPECT_TRUE(window.story_list().isHidden());
    EXPECT_TRUE(window.reply_panel().isHidden());
    EXPECT_EQ(skin::GetSkinItemKey(&window.toggle_button()), "chat_muc_list_toggle");
    Click(window.toggle_button());
    EXPECT_EQ(window.width(), shown);
    EXPECT_FALSE(window.story_list().isHidden());
    EXPECT_EQ(skin::GetSkinItemKey(&window.toggle_button()), "chat_muc_list_toggle_toshow");
  }
}

TEST_F(PicVideoFeedWindowTest, ThePictureWindowFitsAroundItsPanel) {
  struct Case {
    int picture_width;  // the panel is 26 wider
    int shown_width;
    int folded_width;
  };
  // A picture of 474 makes a panel of 500: with the pane 500 + 400 = 900, folded 500. A picture of
  // 174 makes a panel of 200, too narrow to set the width, so the lower bounds of 730 and 350
  // hold.
  const Case cases[] = {{174, 730, 350}, {474, 900, 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture_width);
    const std::string big =
        Picture("/fit/" + std::to_string(c.picture_width) + ".png", c.picture_width, 120);
    PicFeedWindow window(Story(701, big), nullptr, &env_.manager);
    window.ShowAt(std::nullopt);
    ASSERT_EQ(window.content_pannel().GetStdSize(), QSize(c.picture_width + 26, 136));
    EXPECT_EQ(window.width(), c.shown_width);
    EXPECT_EQ(window.height(), 400);  // at least 400 high
    const QRect area = WorkAreaOf(window);
    // Centred in the work area, with 0.5 added so that the cast rounds to the nearest pixel
    // instead of cutting off.
    EXPECT_EQ(window.y(), static_cast<int>((area.height() - 400) * 0.5 + area.top() + 0.5));
    // The click alone takes off 400. The fit then applies the folded window's own lower bound: 730
    // - 400 = 330 becomes 350.
    Click(window.toggle_button());
    window.FitToContent();
    EXPECT_EQ(window.width(), c.folded_width);
    QWidget expected;
    // A picture under 374 means a panel under 400, which is given a fixed width of 329; 474 gives
    // 474 + 40 = 514. The expected place is set on a spare widget, so both sides are read back the
    // same way.
    ui::Pos(expected).LeftPos(1, c.picture_width < 374 ? 329 : c.picture_width + 40);
    EXPECT_EQ(ui::HorzPos(window.content_pannel()), ui::HorzPos(expected));
  }

  // A panel taller than the work area: the window takes the work area's height and the story
  // list is cut to leave room for the comment box.
  PicFeedWindow tall(Story(701, Picture("/fit/tall.png", 300, 200)), nullptr, &env_.manager);
  tall.ShowAt(std::nullopt);
  auto* panel = dynamic_cast<FeedImagePannel*>(&tall.content_pannel());
  ASSERT_NE(panel, nullptr);
  const QRect area = WorkAreaOf(tall);
  auto caption = std::make_unique<QWidget>(panel);
  // The caption alone is as high as the work area, so with the picture above it the panel is too
  // tall on any screen.
  caption->resize(300, area.height());
  panel->SetCaptionCtrl(std::move(caption));
  // The new layout reaches the window through the panel: the test does not call FitToContent, yet
  // the window's height and place change.
  panel->UpdateLayout();
  EXPECT_EQ(tall.height(), area.height());
  EXPECT_EQ(tall.y(), area.top());
  QWidget expected;
  ui::Pos(expected).TopPos(30, area.height() - 180);
  EXPECT_EQ(ui::VertPos(tall.story_list()), ui::VertPos(expected));
}

TEST_F(PicVideoFeedWindowTest, PagingShowsTheNextPhotoWithoutWaitingAndTheViewerOpensThere) {
  Feed story = Story(702, "");
  // The three sizes differ, so GetBigImage shows which photo is on display. Only the third has to
  // be downloaded.
  story.bigimages = {Picture("/page/1.png", 320, 240), Picture("/page/2.png", 300, 200),
                     Picture("/page/3.png", 280, 210, false)};
  // The viewer opens by pid, so the pids must stand in the same order as the pictures.
  story.pids = env_.pids;
  story.aids = {"77", "77", "77"};
  PicFeedWindow window(story, nullptr, &env_.manager);
  window.ShowAt(std::nullopt);
  auto& pages = dynamic_cast<FeedMultiImagePannel&>(window.content_pannel());
  ASSERT_EQ(pages.state(), FeedImagePannel::kShown);
  EXPECT_EQ(pages.index(), 0);
  EXPECT_TRUE(pages.previous_button().isHidden());
  EXPECT_FALSE(pages.next_button().isHidden());

  // There is no wait between the click and the checks, so a cached photo has to be shown within
  // the click itself.
  Click(pages.next_button());
  EXPECT_EQ(pages.index(), 1);
  EXPECT_EQ(pages.state(), FeedImagePannel::kShown);
  EXPECT_EQ(pages.GetBigImage().size(), QSize(300, 200)) << "a cached photo shows at once";
  EXPECT_FALSE(pages.previous_button().isHidden());

  Click(pages.next_button());  // not cached: the shown one stays until it comes
  EXPECT_EQ(pages.index(), 2);
  EXPECT_EQ(pages.state(), FeedImagePannel::kShown);
  EXPECT_FALSE(pages.wait_cover().isVisible());
  EXPECT_EQ(pages.GetBigImage().size(), QSize(300, 200));
  EXPECT_TRUE(pages.next_button().isHidden());
  // The index moved on at once, but the picture follows only when the delayed answer arrives.
  ASSERT_TRUE(WaitUntilProcessingEvents(
      [&] { return pages.GetBigImage().size() == QSize(280, 210); }, 20s));
  pages.ShowNext();  // at the last photo: nothing
  EXPECT_EQ(pages.index(), 2);

  Click(pages.previous_button());
  ASSERT_EQ(pages.index(), 1);
  // The panel is at index 1, the second photo, so the viewer must open at p2 and not at the
  // story's first.
  Click(pages.big_picture());
  ImageViewCtrl* viewer = env_.manager.current();
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(WaitUntilProcessingEvents([&] { return viewer->pid() == "p2"; }, 20s))
      << viewer->pid();
}

TEST_F(PicVideoFeedWindowTest, TheCaptionComesUnderTheStoryWhenTheBigPictureShows) {
  Feed story = Story(701, Picture("/cap/1.png", 300, 200));
  story.digest = "Sunset over the bay, from the pier";
  PicFeedWindow window(story, nullptr, &env_.manager);
  window.ShowAt(std::nullopt);
  auto& item = dynamic_cast<PicFeedCtrlBase&>(window.story_ctrl());
  ASSERT_TRUE(item.caption_shown());
  EXPECT_TRUE(item.caption_view().isVisible());
  // The first line ends after exactly 20 characters, at the comma, so the space that follows
  // begins the second. The tip breaks after 30, just before "pier".
  EXPECT_EQ(item.caption_view().toPlainText(), "Sunset over the bay,\n from the pier");
  EXPECT_EQ(item.caption_view().toolTip(), "Sunset over the bay, from the \npier");
  EXPECT_EQ(item.caption_view().x(), PicFeedCtrlBase::kCaptionLeft);
  EXPECT_GE(item.caption_view().y(), item.content().geometry().bottom());
  // Not every item has an info panel; where there is one, it must lie below the caption.
  if (FeedInfoPanel* bar = item.info_panel()) {
    EXPECT_GT(bar->y(), item.caption_view().geometry().bottom());
  }

  // A shared album's caption is its description, when the service gives one.
  Feed shared = Story(104, Picture("/cap/2.png", 300, 200));
  shared.digest = "not this";
  PicFeedWindow album(shared, nullptr, &env_.manager);
  auto& album_item = dynamic_cast<PicFeedCtrlBase&>(album.story_ctrl());
  // The digest is not used for this kind, so the caption stays empty until a description comes.
  EXPECT_TRUE(album_item.caption_view().toPlainText().isEmpty());
  auto& panel = dynamic_cast<FeedImagePannel&>(album.content_pannel());
  // Checked before the call, since calling an empty std::function throws. The window sets this
  // callback, and the test calls it in place of the service's reply.
  ASSERT_TRUE(panel.WhenAlbumDescription);
  panel.WhenAlbumDescription("Beach days");
  EXPECT_EQ(album_item.caption_view().toPlainText(), "Beach days");
}

TEST(PhotoCaption, ShowsTwoLinesOfTwentyAndTipsInLinesOfThirty) {
  struct Case {
    std::string text;
    std::string qtf;
    QString tip;
  };
  const std::string twenty = "abcdefghijklmnopqrst";
  // The third text has 45 characters: two lines of 20 are shown and the last five become dots,
  // while the tip holds them all as 30 and 15. In the markup "&" starts a new line and a backquote
  // makes the next character plain text. A line break in the text itself turns into two spaces.
  const Case cases[] = {
      {"", "", ""},
      {twenty, "[+80@(123) " + twenty + "]", QString::fromStdString(twenty)},
      {twenty + "ABCDEFGHIJKLMNOPQRSTuvwxy", "[+80@(123) " + twenty + "&ABCDEFGHIJKLMNOPQRST...]",
       QString::fromStdString(twenty + "ABCDEFGHIJ\nKLMNOPQRSTuvwxy")},
      {"a\nb", "[+80@(123) a  b]", "a  b"},
      // Counted in characters, not bytes; the escapes keep the markup's own characters text.
      {"海边的日落[1]", "[+80@(123) 海边的日落`[1`]]", QStringLiteral("海边的日落[1]")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const PhotoCaption made = MakeCaption(c.text);
    EXPECT_EQ(made.qtf, c.qtf);
    EXPECT_EQ(made.tip, c.tip);
  }
}

// Unlike the photo window, this one does not take its size from a picture. Folding still removes
// the pane's 400, so 1170 becomes 770, and a fit afterwards changes nothing.
TEST_F(PicVideoFeedWindowTest, TheVideoWindowIsFixedInSizeAndStaysOnTopThroughItsPanel) {
  Feed story = Story(110, "");
  story.mediaurl = "http://video.example/v.swf";
  VideoFeedWindow window(story, nullptr);
  window.ShowAt(std::nullopt);
  EXPECT_EQ(window.size(), QSize(1170, 700));
  Click(window.toggle_button());
  window.FitToContent();
  EXPECT_EQ(window.size(), QSize(770, 700));
  auto& video = dynamic_cast<FeedVideoPannel&>(window.content_pannel());
  video.ToggleStayOnTop();
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // Qt hides a window when its flags are changed, so it has to be shown again after the switch.
  EXPECT_TRUE(window.isVisible());
  // While the window is on top, the link offers the way back.
  EXPECT_EQ(video.top_link().text(), "Unstuck");
  video.ToggleStayOnTop();
  EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

  // A video with an address gets the picture and video item.
  EXPECT_NE(dynamic_cast<PicVideoFeedCtrlBase*>(&window.story_ctrl()), nullptr);
}

}  // namespace
}  // namespace jwtalk
