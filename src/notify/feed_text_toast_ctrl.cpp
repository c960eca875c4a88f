#include "notify/feed_text_toast_ctrl.h"

#include "social/feed.h"
#include "ui/rich_text_view.h"

#include <algorithm>

namespace jwtalk {
namespace {

constexpr int kWidth = 230;
constexpr int kMaxHeight = 300;
constexpr int kMinHeight = 20;

// Its own size is the size it asks for: the toast's list sizes its item by the hint.
class FeedTextView : public ui::RichTextView {
 public:
  [[nodiscard]] QSize sizeHint() const override { return size(); }
};

}  // namespace

FeedTextToastCtrl::FeedTextToastCtrl(Feed& feed) : view_(std::make_unique<FeedTextView>()) {
  std::string qtf;
  if (!feed.RenderQtf(qtf, "", false)) {
    qtf.clear();
  }
  view_->setFrameShape(QFrame::NoFrame);
  view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view_->viewport()->setAutoFillBackground(false);
  view_->SetQtf(qtf);
  view_->resize(kWidth, std::clamp(view_->GetHeight(kWidth), kMinHeight, kMaxHeight));
}

FeedTextToastCtrl::~FeedTextToastCtrl() = default;

QWidget* FeedTextToastCtrl::widget() { return view_.get(); }

std::unique_ptr<FeedToastCtrl> MakeFeedToastCtrl(const Feed& feed) {
  Feed copy = feed;  // rendering reads the record's own texts and leaves them as they were
  return std::make_unique<FeedTextToastCtrl>(copy);
}

}  // namespace jwtalk
