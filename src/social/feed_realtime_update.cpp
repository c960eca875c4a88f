/*
 * Polls the service for changes while a session runs. Each tick of the poll timer asks for the
 * comment count of every watched story that has no request running, and for notifications newer
 * than the last one seen. A changed count goes out through the signals; a new notification goes to
 * the session and, unless suppressed or already on view, into a popup. Requests and timers call
 * back into this object, so they are cancelled before it goes.
 */
#include "social/feed_realtime_update.h"

#include "base/jwapi/json_text.h"
#include "config/user_config_manager.h"
#include "social/feed.h"
#include "social/feed_session.h"
#include "social/feed_session_host.h"
#include "social/fql_request.h"
#include "social/graph_request.h"

#include <json/value.h>

#include <algorithm>
#include <optional>

namespace jwtalk {
namespace {

// The poll's timers on the session's scheduler (the session keeps clear of these ids).
constexpr int kPollTimer = FeedSession::kRealtimePollTimer;
constexpr int kReleaseTimer = FeedSession::kRealtimeReleaseTimer;

// The comment count of a "SELECT comment_info" reply; none when the reply does not hold one.
std::optional<int> ReadCommentCount(const std::string& body) {
  // Each level is checked before it is opened, because jsoncpp reports an error when a value of
  // the wrong type is indexed. {"data":[{"comment_info":{"comment_count":7}}]} gives 7.
  Json::Value root;
  if (!jwapi::ParseJsonText(body, root) || !root.isObject()) {
    return std::nullopt;
  }
  const Json::Value& data = root["data"];
  if (!data.isArray() || data.empty() || !data[0].isObject()) {
    return std::nullopt;
  }
  const Json::Value& info = data[0]["comment_info"];
  if (!info.isObject() || !info.isMember("comment_count") || !info["comment_count"].isInt()) {
    return std::nullopt;
  }
  return info["comment_count"].asInt();
}

std::string PostIdOf(const Feed& feed) {
  // The sign is dropped from the actor: actor -12 and id 345 give "12_345".
  const int64_t actor = feed.actor < 0 ? -feed.actor : feed.actor;
  return std::to_string(actor) + "_" + std::to_string(feed.id);
}

}  // namespace

FeedRealtimeUpdate::FeedRealtimeUpdate(FeedSession* session) : session(session) {}

FeedRealtimeUpdate::~FeedRealtimeUpdate() {
  Stop();
  session->GetScheduler().KillTimer(kReleaseTimer);
  // The running requests finish by themselves; their answers no longer come here.
  for (WatchEntry& entry : watched) {
    if (entry.pendingRequest != nullptr) {
      entry.pendingRequest->Cancel();
    }
  }
  if (notification_request_ != nullptr) {
    notification_request_->Cancel();
  }
  SignalNewComments.disconnect_all();
  SignalCommentCount.disconnect_all();
  SignalNotificationSuppressed.disconnect_all();
}

void FeedRealtimeUpdate::Start() {
  session->GetScheduler().SetTimer(kPollTimer, -intervalSeconds * 1000, [this] { OnPollTimer(); });
}

// The release timer is left alone, so popups that have already closed are still destroyed.
void FeedRealtimeUpdate::Stop() { session->GetScheduler().KillTimer(kPollTimer); }

int32_t FeedRealtimeUpdate::NowSeconds() const {
  // The low 32 bits of the seconds since 1970.
  return static_cast<int32_t>(static_cast<uint32_t>(session->GetScheduler().EpochMillis() / 1000));
}

// The story's own count is the baseline: with replycount 7, a first answer of 7 stays silent and 9
// signals. Watching a story twice makes two entries, of which one Unwatch call removes the first.
void FeedRealtimeUpdate::Watch(const Feed& feed) {
  WatchEntry entry;
  entry.biz = feed.biz;
  entry.postId = PostIdOf(feed);
  entry.lastPollTime = NowSeconds();
  entry.commentCount = feed.replycount;
  watched.push_back(std::move(entry));
}

// biz is a copy, so it stays valid even if the caller passes the text held by the entry that is
// erased here.
void FeedRealtimeUpdate::Unwatch(std::string biz) {
  const auto found = std::find_if(watched.begin(), watched.end(),
                                  [&biz](const WatchEntry& entry) { return entry.biz == biz; });
  if (found == watched.end()) {
    return;
  }
  if (found->pendingRequest != nullptr) {
    found->pendingRequest->Cancel();  // its answer would find no entry
  }
  watched.erase(found);
}

void FeedRealtimeUpdate::OnPollTimer() {
  const int32_t now = NowSeconds();
  for (WatchEntry& entry : watched) {
    if (entry.pendingRequest == nullptr) {
      PollCommentCount(entry);
      entry.lastPollTime = now;
    }
  }
  PollNotifications(LastNotificationTime());
}

void FeedRealtimeUpdate::PollCommentCount(WatchEntry& entry) {
  if (entry.pendingRequest != nullptr) {
    return;
  }
  std::string query = "SELECT comment_info FROM stream WHERE post_id = '" + entry.postId + "'";
  entry.pendingRequest =
      FqlRequest::Start(kerv::FqlUrlForQuery(query),
                        [this](FqlRequest& request, int status, const std::string& body) {
                          OnCommentCountReply(request, status, body);
                        });
}

void FeedRealtimeUpdate::OnCommentCountReply(const FqlRequest& request, int status,
                                             const std::string& body) {
  // The entry is found by its request, because watched can grow or shrink in the meantime and a
  // pointer into the vector might not survive that.
  const auto found = std::find_if(
      watched.begin(), watched.end(),
      [&request](const WatchEntry& entry) { return entry.pendingRequest == &request; });
  if (found == watched.end()) {
    return;
  }
  // Cleared before the checks, so that a story whose answer failed is asked about again on the
  // next tick.
  found->pendingRequest = nullptr;
  if (status != 200 || kerv::CheckGraphError(body)) {
    return;
  }
  const std::optional<int> count = ReadCommentCount(body);
  // A lower count is news too: 9 to 8 signals just as 9 to 10 does.
  if (!count || *count == -1 || *count == found->commentCount) {
    return;
  }
  found->commentCount = *count;
  // A receiver may unwatch the story: the entry is not touched after the first signal.
  const std::string biz = found->biz;
  const int time = found->lastPollTime;
  SignalNewComments(biz, time);
  SignalCommentCount(biz, *count);
}

void FeedRealtimeUpdate::PollNotifications(uint32_t since) {
  // Dormant until the centre or an earlier reply has seen a notification; one request at a
  // time, so that a slow service gets no second copy of the same question.
  if (since == 0 || notification_request_ != nullptr) {
    return;
  }
  const std::optional<std::string> locale = NotificationQueryLocale();
  if (!locale) {
    return;
  }
  notification_request_ =
      FqlRequest::Start(MakeFqlUrl(NotificationMultiquery(since), *locale),
                        [this](FqlRequest&, int status, const std::string& body) {
                          // Cleared whatever the outcome, or one failed reply would block all
                          // later polls.
                          notification_request_ = nullptr;
                          OnNotificationsReply(status, body);
                        });
}

bool FeedRealtimeUpdate::ArePopupsSuppressed() {
  UserConfigManager& config = session->GetClient().GetUserConfig();
  return config.GetBool("notify.block-im-friend-notify") || config.GetBool("quiet.enable");
}

void FeedRealtimeUpdate::OnNotificationsReply(int status, const std::string& body) {
  if (status != 200 || kerv::CheckGraphError(body)) {
    return;
  }
  const std::optional<std::vector<NotificationItem>> rows = ReadNotificationRows(body);
  if (!rows) {
    return;
  }
  // Rows the centre or an earlier reply has already brought are not shown again.
  const uint32_t seen = LastNotificationTime();
  const bool suppressed = ArePopupsSuppressed();
  bool any = false;
  for (const NotificationItem& item : *rows) {
    // seen stays fixed while NoteNotificationTime moves the stored time on. With seen at 100 and
    // rows of 130, 120 and 90, the first two pass and 90 is skipped; compared with the moving
    // time, 120 would be lost after 130.
    if (item.updated <= static_cast<int64_t>(seen)) {
      continue;
    }
    any = true;
    NoteNotificationTime(item.updated);
    session->ForwardToNotificationWnd(item);
    if (suppressed) {
      continue;  // every row still reaches the centre; none pops up
    }
    const std::string biz = session->LookupBiz(item.object_id);
    // A story whose window is open needs no popup. Without a known biz no window can be looked up,
    // so the popup is shown.
    if (biz.empty() || !session->FindFeedWindow(biz)) {
      ShowPopup(item);
    }
  }
  // One signal per reply, however many rows were held back.
  if (suppressed && any) {
    SignalNotificationSuppressed();
  }
}

void FeedRealtimeUpdate::ShowPopup(const NotificationItem& item) {
  std::unique_ptr<NotificationPopup> popup = session->GetClient().ShowNotificationPopup(item);
  if (!popup) {
    return;
  }
  // The callback keeps a plain pointer to find the popup again; popups_ holds the ownership.
  const NotificationPopup* shown = popup.get();
  popup->WhenOpen = [this](const std::string& object_id, const std::string& link) {
    session->OpenNotification(object_id, link);
  };
  popup->WhenClose = [this, shown] { ReleasePopup(shown); };
  popups_.push_back(std::move(popup));
}

void FeedRealtimeUpdate::ReleasePopup(const NotificationPopup* popup) {
  const auto found = std::find_if(
      popups_.begin(), popups_.end(),
      [popup](const std::unique_ptr<NotificationPopup>& p) { return p.get() == popup; });
  if (found == popups_.end()) {
    return;
  }
  // The popup is still inside its WhenClose call here, so destroying it now would take away the
  // object and the callback that are running. It is parked in closed_popups_ until the timer
  // fires, and one firing clears all that have gathered.
  closed_popups_.push_back(std::move(*found));
  popups_.erase(found);
  session->GetScheduler().SetTimer(kReleaseTimer, 0, [this] { closed_popups_.clear(); });
}

}  // namespace jwtalk
