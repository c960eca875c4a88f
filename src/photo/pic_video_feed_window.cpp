/*
 * Runs the story windows whose comment pane folds away beside a picture or video panel. The base
 * constructor leaves the pane folded; a concrete window then places its panel, hooks up its
 * callbacks and calls StartContent last, which opens the pane and gives the panel its story. The
 * panel reports size changes through WhenAction, and FitToContent sizes the window from the panel
 * or from fixed numbers, depending on pane_shown_. Folding and unfolding change only the window's
 * width, so its left edge stays put.
 */
#include "photo/pic_video_feed_window.h"

#include "feed/feed_content_pannel.h"
#include "feed/feed_views_client.h"
#include "feed/work_area.h"
#include "net/logging.h"
#include "photo/feed_image_pannel.h"
#include "photo/feed_multi_image_pannel.h"
#include "photo/pic_feed_ctrls.h"
#include "skin/bind/skin_items.h"
#include "ui/ctrl_pos.h"

#include <algorithm>

namespace jwtalk {
namespace {

constexpr int kPlainLayoutWidth = 430;
constexpr int kPictureTop = 30;
constexpr int kPictureBottom = 10;
constexpr int kVideoWidth = 1170;
constexpr int kVideoHeight = 700;
constexpr int kLeastWidth = 300;
constexpr char kToggleHide[] = "chat_muc_list_toggle";
constexpr char kToggleShow[] = "chat_muc_list_toggle_toshow";

// With a media address the item gets the picture and video layout at MakeWindowItem's default
// width; without one it is a plain item, laid out 430 wide in mode 1.
std::unique_ptr<FeedCtrlBase> MakeVideoItem(const Feed& copy, FeedSession* session) {
  if (!copy.mediaurl.empty()) {
    return MakeWindowItem<PicVideoFeedCtrlBase>(copy, session);
  }
  return MakeWindowItem<FeedCtrlForWindow>(copy, session, kPlainLayoutWidth, 1);
}

std::unique_ptr<FeedContentPannel> MakePicturePannel(const Feed& story, ImageViewManager* viewer) {
  if (story.stype == 702 || story.stype == 703) {
    return std::make_unique<FeedMultiImagePannel>(viewer);
  }
  return std::make_unique<FeedImagePannel>(viewer);
}

}  // namespace

bool IsPictureStory(int stype) {
  return stype == 103 || stype == 104 || (stype >= 701 && stype <= 704);
}

bool IsVideoStory(int stype) { return stype == 110; }

FoldingFeedWindow::FoldingFeedWindow(
    const Feed& story, FeedSession* session,
    const std::function<std::unique_ptr<FeedCtrlBase>(const Feed&)>& make_ctrl, int width,
    int strip_width)
    : FeedStoryWindow(story, session, make_ctrl, width) {
  ui::Pos(strip_).LeftPos(1, strip_width).BottomPos(1, 135);
  strip_.lower();
  // Folded, a picture window is as narrow as its picture.
  setMinimumSize(kLeastWidth, minimumHeight());
  const int reply_height = reply_panel().GetStdSize().height();
  ui::Pos(story_list()).RightPos(5, kPaneWidth + 5).VSizePos(35, 140);
  ui::Pos(reply_panel()).RightPos(5, kPaneWidth - 5).BottomPos(10, reply_height);
  ui::Pos(toggle_).RightPos(2, 6).VCenterPos(50, 0);
  ui::Pos(line_).RightPos(1, 1).VSizePos(27, 1);
  toggle_.WhenAction = [this] { ToggleCommentPane(); };
  // The kToggleHide skin belongs to the folded pane and kToggleShow to the open one, here and in
  // ToggleCommentPane.
  skin::ApplySkin<ctrls::Button>(&toggle_, kToggleHide);
  skin::ApplySkin<QWidget>(&strip_, "whitebackground");
  skin::ApplySkin<QWidget>(&line_, "slpliter_line");
  // The flag, the hidden list and box, and the button's place at the right edge must agree,
  // because ToggleCommentPane derives its next step from the flag alone.
  pane_shown_ = false;
  reply_panel().hide();
  story_list().hide();
}

FoldingFeedWindow::~FoldingFeedWindow() = default;

// Opening an open pane does nothing; a bare toggle would fold it again.
void FoldingFeedWindow::OpenPane() {
  if (!pane_shown_) {
    ToggleCommentPane();
  }
}

// Moves the button and line by the pane's width together with the window's right edge, so they
// keep their place on the screen. A window 730 wide folds to 330, and unfolding adds the 400
// again.
void FoldingFeedWindow::ToggleCommentPane() {
  QRect place = geometry();
  if (pane_shown_) {
    skin::ApplySkin<ctrls::Button>(&toggle_, kToggleHide);
    ui::Pos(toggle_).RightPos(2, 6);
    ui::Pos(line_).RightPos(1, 1);
    reply_panel().hide();
    story_list().hide();
    place.setWidth(place.width() - kPaneWidth);
  } else {
    skin::ApplySkin<ctrls::Button>(&toggle_, kToggleShow);
    ui::Pos(toggle_).RightPos(kPaneWidth + 2, 6);
    ui::Pos(line_).RightPos(kPaneWidth + 1, 1);
    reply_panel().show();
    story_list().show();
    place.setWidth(place.width() + kPaneWidth);
  }
  // The flag flips before the resize, so code that runs on the size change already sees the new
  // state.
  pane_shown_ = !pane_shown_;
  setGeometry(place);
}

PicVideoFeedWindow::PicVideoFeedWindow(const Feed& story, FeedSession* session, int width,
                                       std::unique_ptr<FeedContentPannel> content, int strip_width)
    : FoldingFeedWindow(
          story, session,
          [session](const Feed& copy) {
            // The lambda captures the session and not the window, since content_ doesn't exist yet
            // while the base class is being built.
            return IsVideoStory(copy.stype) ? MakeVideoItem(copy, session)
                                            : MakeWindowItem<PicFeedCtrlBase>(copy, session);
          },
          width, strip_width),
      content_(std::move(content)) {
  // The panel has two owners, content_ and its Qt parent. content_ deletes it first, and a deleted
  // child leaves its parent's list, so it isn't deleted twice. The panel must not be null.
  content_->setParent(this);
  // The panel reaches under the pane: the pane's list and box lie over it.
  content_->lower();
  // Lowered after the panel, the strip ends up beneath it.
  background_strip().lower();
}

PicVideoFeedWindow::~PicVideoFeedWindow() {
  // The panel's callbacks point into the window.
  content_->WhenAction = nullptr;
  content_.reset();
}

void PicVideoFeedWindow::StartContent(const Feed& story) {
  OpenPane();
  FeedContentPannel* panel = content_.get();
  // The callback is set before SetFeed, so a size reported during that call isn't lost. The pane
  // is already open by then and counts in the fitting.
  panel->WhenAction = [this, panel] { OnContentSizeChanged(panel); };
  panel->SetFeed(story, GetFeedViewsClient(story_ctrl().session()));
  panel->show();
}

PicFeedWindow::PicFeedWindow(const Feed& story, FeedSession* session, ImageViewManager* viewer)
    : PicVideoFeedWindow(story, session, 730, MakePicturePannel(story, viewer), kStripWidth) {
  ui::Pos(content_pannel()).LeftPos(1, kStripWidth).VSizePos(kPictureTop, kPictureBottom);
  auto* picture = dynamic_cast<FeedImagePannel*>(&content_pannel());
  auto* item = dynamic_cast<PicFeedCtrlBase*>(&story_ctrl());
  // The casts give null for a panel or item of another type, which then goes without these
  // callbacks.
  if (picture != nullptr && item != nullptr) {
    // The bare item pointer holds because the panel is destroyed in ~PicVideoFeedWindow, before
    // the base class parts.
    picture->WhenBigImageShown = [item] { item->OnImageReady(); };
    // For this kind the item's constructor set no caption; it comes from here.
    if (story.stype == 104) {
      picture->WhenAlbumDescription = [item](const std::string& text) { item->SetCaption(text); };
    }
  }
  StartContent(story_ctrl().feed());
}

PicFeedWindow::~PicFeedWindow() = default;

// Sizes the window around the panel and centres it vertically in the work area, leaving x alone. A
// panel of 500 by 600 gives a height of 655 and a width of 900 with the pane open or 500 without
// it.
void PicFeedWindow::FitToContent() {
  const QSize panel = content_pannel().GetStdSize();
  int height = std::max(panel.height() + 55, 400);
  const int width =
      pane_shown() ? std::max(panel.width() + kPaneWidth, 730) : std::max(panel.width(), 350);
  if (panel.width() < 400) {
    ui::Pos(background_strip()).LeftPos(1, kStripWidth).BottomPos(1, 135);
    ui::Pos(content_pannel()).LeftPos(1, kStripWidth).VSizePos(kPictureTop, kPictureBottom);
  } else {
    ui::Pos(background_strip()).LeftPos(1, panel.width() - 2).BottomPos(1, 135);
    ui::Pos(content_pannel()).LeftPos(1, panel.width() + 14).VSizePos(kPictureTop, kPictureBottom);
  }
  const QRect area = WorkAreaOf(*this);
  // On a work area too low for the window, the list gets a fixed height and the window the area's.
  // With 600 available and 655 wanted, the list is 420 high.
  if (area.height() < height) {
    ui::Pos(story_list()).TopPos(30, area.height() - 180);
    height = area.height();
  } else {
    ui::Pos(story_list()).VSizePos(35, 140);
  }
  // Applies the current scroll position again now that the list's height may have changed.
  story_list().ScrollTo(story_list().scroll_bar().value());
  // The added 0.5 rounds to the nearest pixel, as the cast cuts off the fraction.
  const int top = static_cast<int>((area.height() - height) * 0.5 + area.top() + 0.5);
  setGeometry(x(), top, width, height);
  // Read back because setGeometry keeps to the minimum size, so the result can differ from what
  // was asked.
  const QRect place = geometry();
  net::LogLine(net::LogSeverity::kInfo) << "VIDEO rect2 " << place.left() << ", " << place.top()
                                        << ", " << place.right() + 1 << ", " << place.bottom() + 1;
}

VideoFeedWindow::VideoFeedWindow(const Feed& story, FeedSession* session)
    : PicVideoFeedWindow(story, session, kVideoWidth, std::make_unique<FeedVideoPannel>(),
                         kStripWidth) {
  ui::Pos(content_pannel()).LeftPos(15, 740).VSizePos(40, 15);
  StartContent(story_ctrl().feed());
}

VideoFeedWindow::~VideoFeedWindow() = default;

// The size is fixed and the panel isn't asked: 1170 wide with the pane, 770 without it.
void VideoFeedWindow::FitToContent() {
  setGeometry(x(), y(), pane_shown() ? kVideoWidth : kVideoWidth - kPaneWidth, kVideoHeight);
  story_list().ScrollTo(story_list().scroll_bar().value());
}

void VideoFeedWindow::SetStayOnTop(bool on) {
  // Must be read before the flag changes; a window that was hidden stays hidden.
  const bool visible = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, on);
  if (visible) {
    show();  // a changed flag hides the window
  }
}

}  // namespace jwtalk
