/*
 * Builds the story item shown in a news-feed toast on top of the shared item base. The
 * constructor's order matters: head, content, info bar and reply box are set up before the layout,
 * since LayoutParts measures them. Whether a reply box was set up decides both its place in the
 * stack and whether its text can mark the toast as busy.
 */
#include "feed/feed_notify_ctrl.h"

#include "appdata/translation_catalogue.h"
#include "ctrls/async_head.h"
#include "ctrls/ctrl_stack.h"
#include "feed/feed_info_panel.h"
#include "feed/feed_views_client.h"
#include "skin/bind/skin_items.h"
#include "ui/ctrl_pos.h"

#include <algorithm>

namespace jwtalk {

namespace {

constexpr int kHeadSize = 30;
constexpr int kBarHeight = 31;
constexpr int kStatusStype = 502;

}  // namespace

FeedNotifyCtrl::FeedNotifyCtrl(const Feed& feed, FeedSession* session, QWidget* parent)
    : FeedCtrlBase(feed, session, parent) {
  resize(kWidth, 50);
  CreateHeadCtrl(kHeadSize, /*with_actor_menu=*/false);
  RefreshContent(1);
  CreateInfoPanel();
  SetUpReplyBox();
  RelayoutNow();
}

void FeedNotifyCtrl::SetUpReplyBox() {
  FeedViewsClient* views = client();
  // On this path has_box_ stays false, so HasReplyText reports no text and LayoutParts leaves the
  // box out.
  if (feed_.type != 5 || !feed_.IsKnownKind() || views == nullptr) {
    box_.hide();
    return;
  }
  box_.SetClient(views);
  // SetClient has just laid the box out around a new head, so the parts need placing again: the
  // input's left edge goes from 44 to 4, then to 6 in the compact layout.
  box_.DeleteHead();
  box_.LayoutStandard();
  skin::ApplySkin<QWidget>(&box_.edit(), "feed_reply_edit_notify");
  skin::ApplySkin<ctrls::Button>(&box_.button(), "reply_button");
  box_.WhenSend = [this](int64_t reply_to_uid, const std::string& prefix, const std::string& text) {
    SendReply(reply_to_uid, QString::fromStdString(prefix), QString::fromStdString(text));
  };
  box_.LayoutCompact();
  box_.show();
  has_box_ = true;
}

bool FeedNotifyCtrl::HasReplyText() const { return has_box_ && !box_.edit().IsEmpty(); }

FeedNotifyCtrl::~FeedNotifyCtrl() = default;

void FeedNotifyCtrl::CreateInfoPanel() {
  if (info_) {
    return;
  }
  const std::string comment = appdata::Translate("comment");
  std::unique_ptr<FeedInfoPanel> panel;
  // Tested first, so a share with stype 709 or type 5 still gets this panel.
  if (feed_.IsShareKind()) {
    panel = std::make_unique<NotifyFeedInfoPanel>(&feed_, session_, comment);
  } else if (feed_.stype == 709) {
    panel = std::make_unique<NotiWebFeedInfoPanel>(&feed_, session_, "");
  } else if (feed_.type == 5) {
    panel = std::make_unique<StatementNotiFeedInfoPanel>(&feed_, session_, comment);
  } else {
    panel = std::make_unique<NotifyFeedInfoPanel>(&feed_, session_, comment);
  }
  // Asked before the move below, which leaves `panel` empty.
  const bool web = dynamic_cast<NotiWebFeedInfoPanel*>(panel.get()) != nullptr;
  SetInfoPanel(std::move(panel), web ? NotiWebFeedInfoPanel::kBarHeight : kBarHeight);
  // A notice has a bar (its buttons are connected) but does not show it.
  if (feed_.id < 0) {
    info_->hide();
  }
}

int FeedNotifyCtrl::LayoutParts() {
  if (head_) {
    head_->move(6, 8);
  }
  // QRect::right() is the last column inside the head, hence the + 1: a head 30 wide at x 6 gives
  // 36, and the content starts at 46.
  const int head_right = head_ ? head_->geometry().right() + 1 : 0;
  ui::Pos(content_).HSizePos(head_right + 10, 0);
  const bool story = feed_.id >= 0 && info_;
  if (story) {
    ui::Pos(*info_).HSizePos(10, 6);
  }
  if (has_box_) {
    ui::Pos(box_).HSizePos(0, 0);
  }
  const int gap = feed_.stype == kStatusStype ? -3 : 4;
  return ctrls::StackCtrlsVert(
      {&content_, story ? info_.get() : nullptr, has_box_ ? &box_ : nullptr},
      {13, content_.GetStdSize().height(), gap, story ? info_height_ : 0, 0,
       box_.GetStdSize().height(), 0},
      {}, {2});
}

FeedToastFactory MakeFeedNotifyCtrlFactory(FeedSession* session) {
  // The session is captured as a plain pointer and must still exist when the factory is called.
  return [session](const Feed& feed) -> std::unique_ptr<FeedToastCtrl> {
    return std::make_unique<FeedNotifyCtrl>(feed, session);
  };
}

}  // namespace jwtalk
