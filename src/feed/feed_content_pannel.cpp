/*
 * Holds the parts of a story panel and its standard size; a new picture size starts UpdateLayout,
 * and RunLayout records what a layout answers.
 */
#include "feed/feed_content_pannel.h"

namespace jwtalk {

FeedContentPannel::FeedContentPannel(QWidget* parent) : QWidget(parent), small_(this) {
  // A picture that arrives later lays the panel out again.
  small_.WhenSizeChange = [this] { UpdateLayout(); };
}

FeedContentPannel::~FeedContentPannel() {
  // Cleared first, since UpdateLayout is pure virtual once the derived part is destroyed.
  small_.WhenSizeChange = nullptr;
  player_.reset();
  extra_.reset();
}

void FeedContentPannel::SetExtraCtrl(std::unique_ptr<QWidget> ctrl) { extra_ = std::move(ctrl); }

void FeedContentPannel::SetPlayer(std::unique_ptr<QWidget> player) { player_ = std::move(player); }

void FeedContentPannel::ReleasePlayerLater() {
  // The player may be the caller, so it must outlive this call.
  if (QWidget* gone = player_.release()) {
    gone->hide();
    gone->deleteLater();
  }
}

void FeedContentPannel::RunLayout(const std::function<QSize()>& layout) {
  if (std_size_.height() == -1) {
    return;
  }
  std_size_.setHeight(-1);
  const QSize now = layout();
  // A layout must not answer height -1, or later ones would be skipped.
  std_size_ = now;
  if (now != size() && WhenAction) {
    WhenAction();
  }
}

}  // namespace jwtalk
