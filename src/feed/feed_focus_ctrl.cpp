/*
 * Keeps a followed story's reply link and age label current. The constructor drops the info bar,
 * hooks up the session's signals, creates the two labels and starts a timer. The timer, the
 * new-reply signal and SetReplyCount lead to UpdateFocusTexts, which rebuilds the texts from feed_
 * and the session and passes the unhandled state on to OnFocusUnhandledChanged for the font.
 */
#include "feed/feed_focus_ctrl.h"

#include "base/conversions.h"
#include "ctrls/async_head.h"
#include "ctrls/button.h"
#include "ctrls/ctrl_stack.h"
#include "ctrls/static_text.h"
#include "ctrls/text_labels.h"
#include "feed/feed_info_panel.h"
#include "skin/data_loader.h"
#include "social/feed_session.h"
#include "ui/ctrl_pos.h"
#include "ui/time_callback.h"

#include <QApplication>

#include <algorithm>

namespace jwtalk {

namespace {

constexpr int kTextsTimer = 3;
constexpr int kTextsPeriodMs = 1000;

}  // namespace

FeedFocusCtrl::FeedFocusCtrl(const Feed& feed, FeedSession* session, QWidget* parent)
    : FeedCtrl(feed, session, parent) {
  if (ctrls::Button* close = close_button()) {
    close->setToolTip(QString::fromUtf8("关闭显示"));
  }
  DeleteInfoPanel();
  RefreshContent(1);
  if (session_ != nullptr) {
    session_->SignalFocusTimeChanged.connect(this, &FeedFocusCtrl::OnFocusNewReplies);
    session_->SignalFocusUnhandledChanged.connect(this, &FeedFocusCtrl::OnFocusUnhandledChanged);
  }
  reply_link_ = std::make_unique<ctrls::LinkText>(this);
  age_text_ = std::make_unique<ctrls::StaticText>(this);
  ui::SetTimeCallback(
      this, -kTextsPeriodMs, [this] { UpdateFocusTexts(); }, kTextsTimer);
  reply_link_->SetStyle(&jwbase::GetDataLoader().GetOnce<skin::TextStyle>("link_text"));
  const Feed story = feed_;
  // The click works on a snapshot of the story taken at construction. The captured story is const,
  // so each click makes a fresh copy to hand over.
  reply_link_->WhenClick = [this, story] {
    Feed copy = story;
    if (session_ != nullptr) {
      session_->OpenFocusFeed(copy);
    }
  };
  // Measured from the right edge, the link covers 140 to 80 and the age 70 to 10, which leaves 10
  // px between them.
  ui::Pos(*reply_link_).RightPos(80, 60).BottomPos(5, 16);
  ui::Pos(*age_text_).RightPos(10, 60).BottomPos(5, 16);
  reply_link_->show();
  age_text_->show();
  UpdateFocusTexts();
  RelayoutNow();
}

// The timer's callback captures this and writes to the labels, so it has to stop before they are
// destroyed.
FeedFocusCtrl::~FeedFocusCtrl() { ui::KillTimeCallback(this, kTextsTimer); }

// With no comments, or without a session, only the link's text is set, for example to a count of
// (0); the age and the fonts stay as they were.
void FeedFocusCtrl::UpdateFocusTexts() {
  reply_link_->setText(QString::fromUtf8("回复") + "(" + QString::number(feed_.replycount) + ")");
  if (feed_.replycount == 0 || session_ == nullptr) {
    return;
  }
  age_text_->setText(
      QString::fromStdString(jwbase::FormatTimeAgo(session_->GetFocusTime(feed_.biz))));
  OnFocusUnhandledChanged(feed_.biz, session_->IsFocusUnhandled(feed_.biz));
}

// The story named by the signal does not matter, since the update reads this item's own biz.
void FeedFocusCtrl::OnFocusNewReplies(const std::string& /*biz*/, int64_t /*time*/) {
  UpdateFocusTexts();
}

void FeedFocusCtrl::OnFocusUnhandledChanged(const std::string& biz, bool unhandled) {
  if (biz != feed_.biz) {
    return;
  }
  // Starting from the application font each time lets the same code switch bold off again; a font
  // set on the labels elsewhere is overwritten.
  QFont font = QApplication::font();
  font.setBold(unhandled);
  reply_link_->setFont(font);
  age_text_->setFont(font);
}

void FeedFocusCtrl::SetReplyCount(int count) {
  FeedCtrl::SetReplyCount(count);
  UpdateFocusTexts();
}

int FeedFocusCtrl::LayoutParts() {
  const int head_right = head_ ? head_->geometry().right() + 1 : 0;
  ui::Pos(content_).HSizePos(head_right + 10, 0);
  // The 16 stands in while the link does not exist yet and equals the height the constructor gives
  // it.
  const int height =
      ctrls::StackCtrlsVert({&content_}, {10, content_.GetStdSize().height(), 4},
                            {reply_link_.get()}, {4, reply_link_ ? reply_link_->height() : 16, 4});
  const int head_bottom = head_ ? head_->geometry().bottom() + 1 : 0;
  // A short story must not cut off the head: a head ending at y 50 keeps the item at least 52
  // high.
  return std::max(height, head_bottom + 2);
}

}  // namespace jwtalk
