/*
 * Steps through the photos of one story inside the panel that shows a single big picture. The two
 * buttons move index_ by one, and ShowPhoto turns the index into a small picture and a big
 * address, which it hands to the base class for loading. OpenViewer reads the same index, so the
 * viewer opens at the photo paged to.
 */
#include "photo/feed_multi_image_pannel.h"

#include "photo/image_view_manager.h"
#include "skin/bind/skin_items.h"
#include "ui/ctrl_pos.h"

namespace jwtalk {
namespace {

constexpr int kButtonWidth = 23;
constexpr int kButtonHeight = 38;

}  // namespace

FeedMultiImagePannel::FeedMultiImagePannel(ImageViewManager* viewer, QWidget* parent)
    : FeedImagePannel(viewer, parent), previous_(this), next_(this) {
  skin::ApplySkin<ctrls::Button>(&previous_, "image_view_prev");
  skin::ApplySkin<ctrls::Button>(&next_, "image_view_next");
  previous_.WhenAction = [this] { ShowPrevious(); };
  next_.WhenAction = [this] { ShowNext(); };
  // Both appear with the first big picture.
  previous_.hide();
  next_.hide();
}

FeedMultiImagePannel::~FeedMultiImagePannel() = default;

void FeedMultiImagePannel::SetState(int state) {
  // This must read state_ before the base call below: the buttons are placed on entering the shown
  // state, not again while paging within it.
  if (state == kShown && state_ != kShown) {
    ui::Pos(previous_).LeftPos(20, kButtonWidth).VCenterPos(kButtonHeight, 0);
    ui::Pos(next_).RightPos(40, kButtonWidth).VCenterPos(kButtonHeight, 0);
    previous_.setVisible(index_ > 0);
    next_.setVisible(index_ + 1 < static_cast<int>(story_.bigimages.size()));
  }
  FeedImagePannel::SetState(state);
  // Raised after the base call, so the buttons end up above whatever it stacked.
  if (state == kShown) {
    previous_.raise();
    next_.raise();
  }
}

void FeedMultiImagePannel::ShowPrevious() {
  if (index_ <= 0) {
    return;
  }
  --index_;
  previous_.setVisible(index_ > 0);
  next_.show();
  ShowPhoto(index_);
}

void FeedMultiImagePannel::ShowNext() {
  const int count = static_cast<int>(story_.bigimages.size());
  // The signed count matters for a story without big pictures: 0 >= -1 holds and nothing moves,
  // where an unsigned 0 - 1 would wrap.
  if (index_ >= count - 1) {
    return;
  }
  ++index_;
  next_.setVisible(index_ < count - 1);
  previous_.show();
  ShowPhoto(index_);
}

void FeedMultiImagePannel::ShowPhoto(int index) {
  if (index < 0 || index >= static_cast<int>(story_.bigimages.size())) {
    return;
  }
  index_ = index;
  const auto at = static_cast<std::size_t>(index);
  ctrls::AsyncImageCtrl& small = small_picture();
  // images may be shorter than bigimages, hence its own bounds check.
  small.SetSource(!story_.image.empty()       ? story_.image
                  : at < story_.images.size() ? story_.images[at]
                                              : std::string());
  // The shown picture stays until the next one is there: paging does not wait.
  big_url_ = !story_.bigimage.empty() ? story_.bigimage : story_.bigimages[at];
  LoadBigImage(big_url_);
}

void FeedMultiImagePannel::OpenViewer() {
  if (story_.stype != 702 && story_.stype != 703) {
    FeedImagePannel::OpenViewer();
    return;
  }
  const auto at = static_cast<std::size_t>(index_);
  // aids and pids are read at one index, so their sizes must match.
  if (viewer_ == nullptr || story_.pids.empty() || story_.pids.size() != story_.aids.size() ||
      at >= story_.pids.size()) {
    return;
  }
  viewer_->ShowAlbum(story_.aids[at], story_.pids[at], story_, &big_picture());
}

}  // namespace jwtalk
