/*
 * Runs the forwarding window and the work that outlives it: delayed comments, the publish request,
 * and the text of a failed forward, which fills the next window opened for the same status. All of
 * it depends on client_. When that client is replaced or detached, the window and the waiting work
 * are dropped, and session_ moves on so that a late answer is ignored.
 */
#include "mainwnd/status_wnd_mgr.h"

#include "appdata/translation_catalogue.h"
#include "base/async_ptr_callback.h"
#include "base/jwapi/rest_client.h"
#include "base/jwapi/status_set.h"
#include "base/thread_pool.h"
#include "config/config_impl.h"
#include "ctrls/prompt.h"
#include "mainwnd/forward_status_wnd.h"
#include "mainwnd/forward_text.h"
#include "mainwnd/main_wnd_client.h"
#include "social/fb_records.h"
#include "social/feed.h"
#include "social/feed_session.h"
#include "social/feed_tasks.h"
#include "storage/data_manager.h"
#include "storage/jid_convert.h"
#include "ui/time_callback.h"

namespace jwtalk {

namespace {

constexpr int kStatusType = 5;
constexpr int kStatusStype = 502;
constexpr char kNoCloseQueryKey[] = "feed.status-noclosequery";

}  // namespace

StatusWndMgr::StatusWndMgr() = default;

// The Client takes its window client back before the application goes, which closes the
// window: nothing is left here for the end of the process.
StatusWndMgr::~StatusWndMgr() = default;

StatusWndMgr& StatusWndMgr::Instance() {
  static StatusWndMgr manager;
  return manager;
}

// Setting the same client again keeps its window and waiting comments; a different one, or null,
// detaches the old client first.
void StatusWndMgr::SetClient(MainWndClient* client) {
  if (client_ != nullptr && client != client_) {
    Detach(client_);
  }
  client_ = client;
}

void StatusWndMgr::Detach(const MainWndClient* client) {
  // A client that has already been replaced cannot tear down its successor's window.
  if (client == nullptr || client != client_) {
    return;
  }
  window_.reset();
  // A window waiting for its deferred deletion was built with a reference to the client, so it
  // must go now, while the client still exists.
  DeleteClosing();
  DropPending();
  client_ = nullptr;
}

void StatusWndMgr::DeleteClosing() {
  if (closing_) {
    delete closing_.data();
  }
}

void StatusWndMgr::ShowRepubWindow(const Feed& feed) {
  if (client_ == nullptr) {
    return;
  }
  CloseWindow(true, true);
  if (client_ == nullptr) {
    return;  // the account went while the question was open
  }
  // The window is still there if the user declined to abandon its text; it is then only shown
  // again, and the new story is dropped.
  if (!window_) {
    // The window reads the status from the story's fields; a story that was never rendered
    // has them only in its content.
    Feed story = feed;
    if (!story.content.empty()) {
      (void)story.ParseContent();
    }
    window_ = std::make_unique<RepubStatusWnd>(*client_, story);
    RepubStatusWnd& window = *window_;
    window.WhenClose = [this](bool ask, bool for_new) { CloseWindow(ask, for_new); };
    window.WhenComment = [this](int64_t owner, int64_t status, const std::string& text, int delay) {
      SendComment(owner, status, text, delay);
    };
    window.WhenLink = [this](const std::string& link, int64_t user_id, const std::string& name) {
      OnStatusLink(link, user_id, name);
    };
    window.WhenPublish = [this](const std::string& text, int64_t forward_id,
                                int64_t forward_owner) {
      PublishForward(text, forward_id, forward_owner);
    };
    // Taking the text also clears it, so a failed forward is restored only once.
    if (const std::string unsent = TakeUnsentForward(window.forwarded().status_id);
        !unsent.empty()) {
      window.RestoreText(unsent);
    }
  }
  window_->Show();
}

void StatusWndMgr::CloseWindow(bool ask, bool for_new) {
  if (client_ == nullptr || !window_) {
    return;
  }
  // The question comes only when the caller wants it, the user has not turned it off, and there is
  // text to lose.
  if (ask && !jwbase::AppConfig().GetBool(kNoCloseQueryKey) && !window_->IsTextEmpty()) {
    const char* question =
        for_new ? "The status has not being published, do you want to abandon it and open a "
                  "new window?"
                : "The status has not being published, are you sure to close the window?";
    const int answer = ctrls::ShowPromptYesNoRemember(
        window_.get(), kNoCloseQueryKey, QString::fromStdString(appdata::Translate(question)));
    // The window may have gone while the prompt was open, so it is checked again. Any answer but 1
    // keeps it.
    if (answer != 1 || !window_) {
      return;
    }
  }
  // Asked for by the window itself (its close box, a key, its publish): it goes once that
  // event is over.
  DeleteClosing();
  closing_ = window_.release();
  // Cleared so that the hidden window can no longer reach CloseWindow, which by then might act on
  // a newer window.
  closing_->WhenClose = nullptr;
  closing_->hide();
  closing_->deleteLater();
}

void StatusWndMgr::DropPending() {
  comment_timers_.reset();
  pending_comments_ = 0;
  unsent_status_id_ = 0;
  unsent_text_.clear();
  // Requests already running are not stopped; they carry the old number, and OnForwardSet discards
  // their answers.
  ++session_;
}

void StatusWndMgr::OnStatusLink(const std::string& link, int64_t user_id, const std::string& name) {
  if (client_ == nullptr) {
    return;
  }
  // Searching backwards from position 0 can only match at the start, so this tests for a prefix
  // without scanning the link.
  if (link.rfind(ProfilePagePrefix(), 0) == 0 && user_id != 0 && !name.empty()) {
    // The chat and the stories name a user by the negated id, web pages by the positive one.
    const int64_t actor = kerv::NegatedUserId(user_id);
    DataManager* contacts = client_->GetDataManager();
    FeedSession* feeds = client_->GetFeedSession();
    // Only a user found among the contacts is opened in the main window; anyone else falls through
    // to the web page.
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
  request.feed.actor = kerv::NegatedUserId(owner_id);  // the chat's form of the author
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
        // Detach destroys comment_timers_ before it clears client_, an order this unchecked use of
        // client_ depends on.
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
        // Success needs both codes to be 0: the call's own and the one inside the response.
        OnForwardSet(session, forward_id, text, code == 0 && response.code == 0);
      };
  std::shared_ptr<jwapi::RestClient> rest = client_->GetRestClient();
  const bool posted =
      rest != nullptr &&
      client_->GetThreadPool().Post(jwbase::CreateAsyncPtrCallback<jwapi::StatusResponse>(
          std::move(done), rest, &jwapi::RestClient::SetStatus, text, forward_id, forward_owner));
  // Without a REST client, or when the pool refuses the task, the forward ends like a failed
  // request: the outcome is shown and the text kept.
  if (!posted) {
    OnForwardSet(session_, forward_id, text, false);
  }
}

void StatusWndMgr::OnForwardSet(int session, int64_t forward_id, const std::string& text, bool ok) {
  if (client_ == nullptr || session != session_) {
    return;
  }
  ShowPublishOutcome(*client_, ok, text);
  if (!ok) {
    // One failed text is kept at a time; a later failure replaces it, whichever status it belongs
    // to.
    unsent_status_id_ = forward_id;
    unsent_text_ = text;
  }
}

std::string StatusWndMgr::TakeUnsentForward(int64_t status_id) {
  if (status_id != unsent_status_id_) {
    return {};
  }
  // An id of 0 marks that nothing is kept. The text is moved out and left empty in the same step.
  unsent_status_id_ = 0;
  return std::exchange(unsent_text_, {});
}

}  // namespace jwtalk
