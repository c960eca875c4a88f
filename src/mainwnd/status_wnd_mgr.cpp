#include "mainwnd/status_wnd_mgr.h"

#include "mainwnd/forward_text.h"
#include "mainwnd/main_wnd_client.h"
#include "social/feed_session.h"
#include "social/feed_tasks.h"
#include "storage/data_manager.h"
#include "storage/jid_convert.h"
#include "ui/time_callback.h"

namespace jwtalk {

namespace {

constexpr int kStatusType = 5;
constexpr int kStatusStype = 502;

}  // namespace

StatusWndMgr& StatusWndMgr::Instance() {
  static StatusWndMgr manager;
  return manager;
}

void StatusWndMgr::SetClient(MainWndClient* client) {
  if (client_ != nullptr && client != client_) {
    Detach(client_);
  }
  client_ = client;
}

void StatusWndMgr::Detach(const MainWndClient* client) {
  if (client == nullptr || client != client_) {
    return;
  }
  DropPending();
  client_ = nullptr;
}

void StatusWndMgr::DropPending() {
  comment_timers_.reset();
  pending_comments_ = 0;
}

void StatusWndMgr::OnStatusLink(const std::string& link, int64_t user_id, const std::string& name) {
  if (client_ == nullptr) {
    return;
  }
  if (link.rfind(ProfilePagePrefix(), 0) == 0 && user_id != 0 && !name.empty()) {
    // The chat and the stories name a user by the negated id, web pages by the positive one.
    const int64_t actor = user_id < 0 ? user_id : -user_id;
    DataManager* contacts = client_->GetDataManager();
    FeedSession* feeds = client_->GetFeedSession();
    if (contacts != nullptr && feeds != nullptr &&
        contacts->GetBuddy(UidToJidText(std::to_string(actor))) != nullptr) {
      client_->ShowMainWindow();
      feeds->SignalForwardToBuddy(actor, name);
      return;
    }
  }
  client_->OpenWebPage(link);
}

void StatusWndMgr::SendComment(int64_t owner_id, int64_t status_id, const std::string& text,
                               int delay_ms) {
  if (client_ == nullptr) {
    return;
  }
  FeedReplyRequest request;
  request.feed.type = kStatusType;
  request.feed.stype = kStatusStype;
  request.feed.actor = owner_id < 0 ? owner_id : -owner_id;  // the chat's form of the author
  request.feed.objid = status_id;
  request.reply_to = 0;
  request.text = text;
  if (delay_ms < 1) {
    client_->PostFeedReply(request);
    return;
  }
  if (!comment_timers_) {
    comment_timers_ = std::make_unique<QObject>();
  }
  // Each comment is a callback of its own; the manager, not the window, holds them.
  ++pending_comments_;
  ui::SetTimeCallback(
      comment_timers_.get(), delay_ms,
      [this, request] {
        --pending_comments_;
        client_->PostFeedReply(request);
      },
      ++last_comment_id_);
}

}  // namespace jwtalk
