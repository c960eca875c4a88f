#include "mainwnd/status_wnd_mgr.h"

#include "appdata/translation_catalogue.h"
#include "base/async_ptr_callback.h"
#include "base/jwapi/rest_client.h"
#include "base/jwapi/status_set.h"
#include "base/thread_pool.h"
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
constexpr int kFailureBalloonSeconds = 5;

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
  unsent_status_id_ = 0;
  unsent_text_.clear();
  ++session_;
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

void StatusWndMgr::PublishForward(const std::string& text, int64_t forward_id,
                                  int64_t forward_owner) {
  if (client_ == nullptr) {
    return;
  }
  std::function<void(int32_t, jwapi::StatusResponse)> done =
      [this, session = session_, forward_id, text](int32_t code,
                                                   const jwapi::StatusResponse& response) {
        OnForwardSet(session, forward_id, text, code == 0 && response.code == 0);
      };
  std::shared_ptr<jwapi::RestClient> rest = client_->GetRestClient();
  const bool posted =
      rest != nullptr &&
      client_->GetThreadPool().Post(jwbase::CreateAsyncPtrCallback<jwapi::StatusResponse>(
          std::move(done), rest, &jwapi::RestClient::SetStatus, text, forward_id, forward_owner));
  if (!posted) {
    OnForwardSet(session_, forward_id, text, false);
  }
}

void StatusWndMgr::OnForwardSet(int session, int64_t forward_id, const std::string& text, bool ok) {
  if (client_ == nullptr || session != session_) {
    return;
  }
  if (ok) {
    client_->SetStatusText(text);
    return;
  }
  unsent_status_id_ = forward_id;
  unsent_text_ = text;
  client_->ShowBalloon(appdata::Translate("Forwarding state"), appdata::Translate("Fail"),
                       kFailureBalloonSeconds);
}

std::string StatusWndMgr::TakeUnsentForward(int64_t status_id) {
  if (status_id != unsent_status_id_) {
    return {};
  }
  unsent_status_id_ = 0;
  return std::exchange(unsent_text_, {});
}

}  // namespace jwtalk
