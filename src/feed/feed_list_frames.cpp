/*
 * Reserves a strip across the top of a framed control for one borrowed widget. Attaching makes the
 * widget a child of the framed control, layout places it and leaves the rectangle below, and
 * detaching hides it and takes it out again.
 */
#include "feed/feed_list_frames.h"

#include "appdata/app_constants.h"
#include "base/system_routines.h"
#include "skin/data_loader.h"

#include <filesystem>
#include <string>

namespace jwtalk {

void TopCtrlFrame::FrameLayout(QRect& r) {
  if (ctrl_) {
    ctrl_->setGeometry(r.left(), r.top(), r.width(), height_);
    ctrl_->raise();  // over the items that scroll up under the strip
  }
  // The strip is taken even when its control is gone, in step with Margins().
  r.setTop(r.top() + height_);
}

void TopCtrlFrame::FrameAdd(QWidget& control) {
  if (ctrl_) {
    ctrl_->setParent(&control);
    ctrl_->show();
  }
}

void TopCtrlFrame::FrameRemove() {
  if (ctrl_) {
    ctrl_->hide();
    // Without a parent it is not deleted along with the framed control.
    ctrl_->setParent(nullptr);
  }
}

FeedLoadingCtrl::FeedLoadingCtrl() : TopCtrlFrame(kHeight) {
  SetCtrl(strip_);  // here: the strip is made after the base
  std::string common;
  std::string user;
  std::string documents;
  if (jwbase::GetSystemFolders(common, user, documents)) {
    const auto path =
        std::filesystem::path(user) / std::string(appdata::AppConstants::AppName) / "loading.gif";
    (void)gif_.Load(path.string());
  }
  (void)jwbase::GetDataLoader().ReadAndSet<ui::Look>(
      "loading_frame", strip_,
      [](ctrls::StaticRect& strip, const ui::Look& look) { strip.SetBackground(look); });
}

FeedLoadingCtrl::~FeedLoadingCtrl() = default;

void FeedLoadingCtrl::FrameLayout(QRect& r) {
  TopCtrlFrame::FrameLayout(r);
  // Needs the strip's width from the base call: at 200 the animation sits at x (200 - 27) / 2 =
  // 86, y (30 - 19) / 2 = 5.
  gif_.setGeometry((strip_.width() - kGifWidth) / 2, (kHeight - kGifHeight) / 2, kGifWidth,
                   kGifHeight);
}

}  // namespace jwtalk
